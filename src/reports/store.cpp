/*
 * Keeps saved PDFs and a JSON index of them in step within one directory. Operations that use the
 * index load it from disk each time, and those that change it write it back whole; nothing of it
 * is cached in memory. Loading first creates what is missing and replaces an index that cannot be
 * parsed with one rebuilt from the PDFs, so callers must expect entries that hold only basic
 * facts. Saving and deleting change the PDF first and the index afterwards.
 */
#include "reports/store.hpp"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/files.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"
#include "platform/paths.hpp"
#include "reports/base64.hpp"
#include "reports/file_names.hpp"

namespace reports {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kIndexName = "reports.json";

// Looks at the name itself and does not follow links, so a dangling symbolic link counts as
// existing.
bool path_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

Result<void> check_id(const std::string& id) { return base::validate_path_id(id, "report ID"); }

fs::path report_file(const fs::path& dir, const std::string& id) { return dir / (id + ".pdf"); }

std::string dump_index(const json& index) {
    // Two-space indentation, keys in byte order (json keeps them sorted), no final line break.
    return index.dump(2, ' ', false, json::error_handler_t::replace);
}

// An index of the reports present: one entry per PDF of the directory, oldest first, with
// what the file itself tells.
json index_from_files(const fs::path& dir) {
    // The time is kept beside each entry only for sorting and does not go into the index. Metadata
    // such as sessionName is not recoverable from the file, so a later export of a rebuilt entry
    // uses the fallback name "report".
    std::vector<std::pair<fs::file_time_type, json>> found;
    std::error_code ec;
    // A directory that cannot be opened gives an empty range here, and so an empty report list.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const fs::path& p = entry.path();
        std::error_code type_ec, size_ec, time_ec;
        // The stem must pass the same check as an id given by a caller, because the rebuilt entry
        // uses it as one. A type that cannot be determined counts as not regular and is skipped.
        if (p.extension() != ".pdf" || !entry.is_regular_file(type_ec) || !check_id(p.stem().string())) continue;
        const std::uintmax_t size = entry.file_size(size_ec);
        const auto time = entry.last_write_time(time_ec);
        // A failed time or size query does not drop the report: it gets a default time or a size
        // of 0 and stays listed.
        found.emplace_back(time_ec ? fs::file_time_type{} : time,
                           json{{"id", p.stem().string()}, {"filename", p.filename().string()},
                                {"fileSize", size_ec ? std::uintmax_t{0} : size}});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Files with equal times are ordered by id, so the result does not depend on the order in
        // which the directory is read.
        return a.first != b.first ? a.first < b.first : a.second["id"] < b.second["id"];
    });
    json reports = json::array();
    for (auto& [time, entry] : found) reports.push_back(std::move(entry));
    return json{{"reports", std::move(reports)}};
}

// An index that cannot be parsed would fail every listing, save and deletion for good: it is
// moved aside (kept for the user, under a name of its own) and the index rebuilt from the PDFs.
Result<json> replace_unreadable_index(const fs::path& dir, const std::string& why) {
    fs::path aside;
    // Tries reports.unreadable.json, then reports.unreadable-2.json, -3 and so on. Taken names are
    // passed over because rename would replace an earlier copy.
    for (int n = 1;; ++n) {
        aside = dir / (n == 1 ? std::string("reports.unreadable.json") : "reports.unreadable-" + std::to_string(n) + ".json");
        if (!path_exists(aside)) break;
    }
    std::error_code ec;
    fs::rename(dir / kIndexName, aside, ec);
    // The old index could not be moved, so it is left in place and the parse error is reported
    // instead of writing over it.
    if (ec) return fail("Failed to parse reports index: " + why);
    json index = index_from_files(dir);
    if (auto saved = base::write_file_atomic(dir / kIndexName, dump_index(index)); !saved) return fail(saved.error());
    std::cerr << "[Report] The reports index could not be read (" << base::log_text(why) << "); kept as "
              << aside.filename().string() << " and rebuilt from " << index["reports"].size() << " PDF file(s)\n";
    return index;
}

// `rebuilt`, when given, is only ever set to true, so the caller must start it at false. It is set
// before the rebuild is tried and means something only if the call succeeds.
Result<json> load_reports_index(const fs::path& dir, bool* rebuilt = nullptr) {
    // Creates an empty index when there is none, so a first use reads an empty list instead of
    // failing on open.
    if (auto ok = ensure_reports_dir(dir); !ok) return fail(ok.error());
    std::ifstream in(dir / kIndexName, std::ios::binary);
    if (!in) return fail("Failed to read reports index: " + base::os_error_text(errno));
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) return fail("Failed to read reports index: " + base::os_error_text(errno));
    auto index = base::parse_json_checked(buf.str());
    if (!index) {
        if (rebuilt) *rebuilt = true;
        return replace_unreadable_index(dir, index.error());
    }
    return index;
}

Result<void> save_reports_index(const fs::path& dir, const json& index) {
    if (auto ok = ensure_reports_dir(dir); !ok) return fail(ok.error());
    return base::write_file_atomic(dir / kIndexName, dump_index(index));
}

// Drops every entry with this id, duplicates included, and keeps the others in their order.
// Entries that are not objects or have no string id are kept as they are.
void remove_report_entry(json& entries, const std::string& id) {
    json kept = json::array();
    for (auto& e : entries) {
        // The tests run from left to right and each protects the next: asking a non-object for a
        // key, or a non-string for its text, would throw.
        const bool match = e.is_object() && e.contains("id") && e["id"].is_string() && e["id"].get_ref<const std::string&>() == id;
        if (!match) kept.push_back(std::move(e));
    }
    entries = std::move(kept);
}

}  // namespace

Result<fs::path> reports_dir() {
    // Resolved once and kept; the data directory's location does not change while we run.
    static std::mutex lock;
    static std::optional<fs::path> path;
    // Guards the first resolution against callers on several threads; each caller gets its own
    // copy of the path.
    std::lock_guard guard(lock);
    if (!path) path = platform::app_data_dir() / "reports";
    return *path;
}

Result<void> ensure_reports_dir(const fs::path& dir) {
    if (!path_exists(dir)) {
        std::error_code ec;
        fs::create_directories(dir, ec);
        if (ec) return fail("Failed to create reports directory: " + ec.message());
    }
    // Checked separately from the directory, so one that exists without an index gets an empty
    // one. An index already there is left alone, whatever it holds.
    if (!path_exists(dir / kIndexName)) {
        if (auto ok = base::write_file_atomic(dir / kIndexName, dump_index(json{{"reports", json::array()}})); !ok)
            return fail(ok.error());
    }
    return {};
}

// `data` is the PDF in base64 and `metadata` a JSON text whose keys become the index entry. The id
// is checked first because it becomes part of the file path.
Result<void> save_report(const fs::path& dir, const std::string& id, const std::string& data, const std::string& metadata) {
    if (auto ok = check_id(id); !ok) return fail(ok.error());
    // Refused before anything is written: the index is written out again on every save.
    if (base::json_too_deep(metadata)) return fail(std::string("Failed to parse metadata: ") + base::kJsonTooDeep);
    if (auto ok = ensure_reports_dir(dir); !ok) return fail(ok.error());
    auto bytes = decode_base64_strict(data);
    if (!bytes) return fail("Failed to decode PDF data: " + bytes.error());
    // A view of the decoded bytes, not a copy, so `bytes` has to outlive the write.
    const std::string_view raw(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto ok = base::write_file_atomic(report_file(dir, id), raw); !ok) return fail(ok.error());
    json entry;
    try {
        entry = json::parse(metadata);
    } catch (const json::exception& e) {
        return fail(std::string("Failed to parse metadata: ") + e.what());
    }
    // The metadata text "null" is accepted and treated like "{}".
    if (entry.is_null()) entry = json::object();
    // Other JSON values cannot carry the two keys the store sets.
    if (!entry.is_object()) return fail("Failed to parse metadata: expected a JSON object");
    // Set after parsing, so these values win over keys of the same name in the metadata. The size
    // is that of the decoded PDF, not of its base64 text.
    entry["fileSize"] = bytes->size();
    entry["filename"] = id + ".pdf";
    bool rebuilt = false;
    auto index = load_reports_index(dir, &rebuilt);
    if (!index) return fail(index.error());
    if (index->is_object() && index->contains("reports") && (*index)["reports"].is_array()) {
        // A rebuilt index lists the file just written already: its entry gives way to this one.
        if (rebuilt) remove_report_entry((*index)["reports"], id);
        (*index)["reports"].push_back(std::move(entry));
    }
    return save_reports_index(dir, *index);
}

Result<std::string> list_reports(const fs::path& dir) {
    auto index = load_reports_index(dir);
    if (!index) return fail(index.error());
    json reports = json::array();
    // The value is passed on as found, without checking that it is an array.
    if (index->is_object() && index->contains("reports")) reports = (*index)["reports"];
    return reports.dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<void> delete_report(const fs::path& dir, const std::string& id) {
    if (auto ok = check_id(id); !ok) return fail(ok.error());
    const fs::path file = report_file(dir, id);
    // A missing PDF is no error: the call goes on and clears the index entry, so a deletion that
    // stopped halfway can be repeated. If removing the file fails, its entry stays.
    if (path_exists(file)) {
        std::error_code ec;
        fs::remove(file, ec);
        if (ec) return fail("Failed to delete PDF file: " + ec.message());
    }
    auto index = load_reports_index(dir);
    if (!index) return fail(index.error());
    if (index->is_object() && index->contains("reports") && (*index)["reports"].is_array())
        remove_report_entry((*index)["reports"], id);
    return save_reports_index(dir, *index);
}

Result<void> open_report(const fs::path& dir, const std::string& id, const FileOpener& opener) {
    const fs::path file = report_file(dir, id);
    if (!path_exists(file)) return fail("Report file not found");
    if (auto ok = opener(file); !ok) return fail("Failed to open PDF: " + ok.error());
    return {};
}

// Needs both the PDF and its index entry, since the file name is built from the entry's
// sessionName. The stored PDF is only read; the copy goes to a name claimed beforehand.
Result<std::string> export_report_to_downloads(const fs::path& downloads, const fs::path& dir, const std::string& id) {
    if (auto ok = check_id(id); !ok) return fail(ok.error());
    const fs::path file = report_file(dir, id);
    if (!path_exists(file)) return fail("Report file not found");
    auto index = load_reports_index(dir);
    if (!index) return fail(index.error());
    if (!index->is_object() || !index->contains("reports") || !(*index)["reports"].is_array())
        return fail("Failed to read reports index");
    // Points into `index`, which must stay alive and unchanged while the entry is used. With
    // duplicate ids the first entry decides the name.
    const json* entry = nullptr;
    for (const auto& e : (*index)["reports"]) {
        if (e.is_object() && e.contains("id") && e["id"].is_string() && e["id"].get_ref<const std::string&>() == id) {
            entry = &e;
            break;
        }
    }
    if (!entry) return fail("Report not found in index");
    // Used when the entry has no sessionName or one that is not a string.
    std::string session = "report";
    if (entry->contains("sessionName") && (*entry)["sessionName"].is_string()) session = (*entry)["sessionName"];
    const std::string stem = trim_unicode_space(sanitize_file_stem(session));
    auto target = create_unique_file(downloads, stem, "-report-" + local_timestamp(std::chrono::system_clock::now()), ".pdf");
    if (!target) return fail("Failed to copy PDF to Downloads: " + target.error());
    std::error_code ec;
    // create_unique_file has already made the target to claim its name, so without
    // overwrite_existing the copy would always fail.
    fs::copy_file(file, *target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(*target, ec);
        return fail("Failed to copy PDF to Downloads: " + ec.message());
    }
    return target->filename().string();
}

}  // namespace reports
