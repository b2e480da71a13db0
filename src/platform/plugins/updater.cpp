/*
 * Fetches an update manifest, compares its version with the running one, and on request downloads
 * the package, verifies its signature and renames it over the AppImage. The two commands do their
 * slow work through spawn_blocking and share last_found: a check has to store an offer there
 * before an install can start. The configuration and the stored offer each have their own mutex
 * and are copied out, so neither lock is held during network or disk work.
 */
#include "platform/plugins/updater.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "base/files.hpp"
#include "base/json_text.hpp"
#include "platform/events.hpp"
#include "platform/http.hpp"
#include "platform/plugins/minisign.hpp"
#include "platform/plugins/modules.hpp"
#include "platform/runtime.hpp"

namespace platform::plugins {

namespace {

namespace stdfs = std::filesystem;

// 1 GiB. The package is collected in memory before it is verified, so this also bounds the size of
// that buffer.
constexpr std::size_t max_package_size = 1024u * 1024u * 1024u;

std::mutex config_lock;
// Once set, it replaces the build settings as a whole; guarded by config_lock.
std::optional<UpdaterConfig> config_override;

std::mutex found_lock;
// Guarded by found_lock. A check that finds nothing newer clears it, while a failed check leaves
// the earlier offer in place.
std::optional<Update> last_found;  // what the last check offered

bool enabled(const UpdaterConfig& config) { return !config.endpoint.empty() && !config.pubkey.empty(); }

struct Version {
    std::vector<unsigned long> numbers;  // major, minor, patch
    std::string pre;                     // pre-release text, empty for a release
};

// Build metadata after "+" is cut first, so a dash inside it is not taken for the start of a
// pre-release. "v1.2-beta.1+a-b" gives numbers 1, 2, 0 and pre "beta.1".
Version parse_version(std::string_view text) {
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
    Version v;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        text = text.substr(0, dash);
    }
    while (true) {
        unsigned long n = 0;
        auto dot = text.find('.');
        auto part = text.substr(0, dot);
        // Reads the leading digits only: "3x" counts as 3, and a part without leading digits
        // leaves n at 0.
        std::from_chars(part.data(), part.data() + part.size(), n);
        v.numbers.push_back(n);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    while (v.numbers.size() < 3) v.numbers.push_back(0);
    return v;
}

int compare_pre(std::string_view a, std::string_view b) {
    // Dot-separated identifiers: numbers compare as numbers and sort before words.
    while (!a.empty() || !b.empty()) {
        // When all earlier identifiers are equal, the text that runs out first is older: "beta"
        // sorts before "beta.1".
        if (a.empty()) return -1;
        if (b.empty()) return 1;
        auto da = a.find('.'), db = b.find('.');
        auto pa = a.substr(0, da), pb = b.substr(0, db);
        unsigned long na = 0, nb = 0;
        // A part is a number only if the parse consumes it whole, so "1a" is a word. For "beta.2"
        // against "beta.10" the first parts tie as words, then 2 < 10 gives -1, where a text
        // comparison would put "10" first.
        bool num_a = !pa.empty() && std::from_chars(pa.data(), pa.data() + pa.size(), na).ptr == pa.data() + pa.size();
        bool num_b = !pb.empty() && std::from_chars(pb.data(), pb.data() + pb.size(), nb).ptr == pb.data() + pb.size();
        if (num_a && num_b) {
            if (na != nb) return na < nb ? -1 : 1;
        } else if (num_a != num_b) {
            return num_a ? -1 : 1;
        } else if (int c = pa.compare(pb); c != 0) {
            return c < 0 ? -1 : 1;
        }
        a = da == std::string_view::npos ? std::string_view() : a.substr(da + 1);
        b = db == std::string_view::npos ? std::string_view() : b.substr(db + 1);
    }
    return 0;
}

// A value of another type, null included, is treated as if the key were absent.
std::optional<std::string> opt_string(const nlohmann::json& object, const char* key) {
    if (!object.contains(key) || !object[key].is_string()) return std::nullopt;
    return object[key].get<std::string>();
}

// The package entry for this machine: "linux-<arch>-appimage", then "linux-<arch>", else the
// manifest's own top-level url and signature.
const nlohmann::json* platform_entry(const nlohmann::json& manifest) {
    // The result points into the manifest, which must outlive it.
    if (manifest.contains("platforms") && manifest["platforms"].is_object()) {
        const auto& platforms = manifest["platforms"];
        for (const auto& key : {"linux-" + arch_name() + "-appimage", "linux-" + arch_name()}) {
            if (platforms.contains(key) && platforms[key].is_object()) return &platforms[key];
        }
        // A manifest that has a platforms object gets no fallback to its top-level url; a missing
        // machine entry is reported by the caller.
        return nullptr;
    }
    return &manifest;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// State shared between download() and its write callback during one transfer. on_event and curl
// are borrowed from download(), which keeps both alive until the transfer ends.
struct Download {
    const UpdateEvents* on_event = nullptr;
    CURL* curl = nullptr;
    bool started = false;
    bool too_large = false;
    std::string body;
};

// Runs from the first chunk, when the response headers have been read and the length can be known.
// libcurl gives -1 for an unknown length, which is sent as null.
void announce_start(Download& d) {
    if (d.started) return;
    d.started = true;
    curl_off_t length = -1;
    curl_easy_getinfo(d.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    nlohmann::json data = {{"contentLength", length >= 0 ? nlohmann::json(length) : nlohmann::json(nullptr)}};
    (*d.on_event)({{"event", "Started"}, {"data", std::move(data)}});
}

std::size_t on_chunk(char* data, std::size_t size, std::size_t count, void* user) {
    auto& d = *static_cast<Download*>(user);
    const std::size_t n = size * count;
    announce_start(d);
    // Tested before appending, so the body never grows past the limit. Returning 0 for a non-empty
    // chunk makes libcurl abort the transfer, and too_large records why.
    if (d.body.size() + n > max_package_size) {
        d.too_large = true;
        return 0;
    }
    d.body.append(data, n);
    (*d.on_event)({{"event", "Progress"}, {"data", {{"chunkLength", n}}}});
    return n;
}

Result<std::string> download(const std::string& url, const UpdateEvents& on_event) {
    // The static makes the global initialisation run once per process, even with several threads
    // arriving here; a failure is remembered as well.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) return fail("Downloading the update failed: the HTTP client could not start");
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) return fail("Downloading the update failed: the HTTP client could not start");
    Download d;
    d.on_event = &on_event;
    d.curl = curl.get();
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are limited separately, so a server cannot send the transfer on to another scheme
    // such as file.
    curl_easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 5L);
    // Turns a status of 400 or above into an error; otherwise the server's error page would be
    // collected as the package.
    curl_easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for timeouts, which do not suit a process with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, 30000L);
    // A stalled transfer ends; a slow but moving one may take as long as it needs.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit above: under 1 byte per second for 60 seconds ends the transfer.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, on_chunk);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &d);
    CURLcode code = curl_easy_perform(curl.get());
    // Comes before the code check, because an oversized package also ends in a libcurl write error
    // whose text would hide the reason.
    if (d.too_large) return fail("Downloading the update failed: the package is too large");
    if (code != CURLE_OK) return fail(std::string("Downloading the update failed: ") + curl_easy_strerror(code));
    // A response with an empty body never calls on_chunk, so Started is sent here; after a normal
    // transfer this does nothing.
    announce_start(d);
    on_event({{"event", "Finished"}});
    return std::move(d.body);
}

std::string os_error() { return base::os_error_text(errno); }

// Writes the package beside the target and renames it into place, so the program is never
// half replaced.
Result<void> install(const std::string& package, const stdfs::path& target) {
    // The temporary file shares the target's directory because rename cannot replace a file across
    // file systems. mkostemp overwrites the X characters in place with a unique suffix.
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail("Installing the update failed: " + os_error());
    // Takes the reason as finished text, so errno has been read before close and unlink can change
    // it.
    auto abandon = [&](std::string why) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("Installing the update failed: " + why);
    };
    if (auto written = base::write_all(fd, package); !written) return abandon(written.error());
    // mkostemp creates the file for its owner alone and not executable, so the mode is set here.
    // fsync comes before the rename so that the new name does not appear ahead of its contents.
    if (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0) return abandon(os_error());
    // Does not go through abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return fail("Installing the update failed: " + os_error());
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        // Read before unlink, which may overwrite errno.
        std::string why = os_error();
        ::unlink(temp.c_str());
        return fail("Installing the update failed: " + why);
    }
    return {};
}

nlohmann::json describe(const Update& update, const UpdaterConfig& config) {
    auto text_or_null = [](const std::optional<std::string>& s) { return s ? nlohmann::json(*s) : nlohmann::json(nullptr); };
    return {{"version", update.version},
            {"currentVersion", config.current_version},
            {"date", text_or_null(update.date)},
            {"body", text_or_null(update.body)}};
}

constexpr const char* not_configured = "The updater does not have any endpoints set.";

void updater_check(Call&& call) {
    auto config = updater_config();
    if (!enabled(config)) return call.answer(fail(not_configured));
    spawn_blocking([call = std::move(call), config] {
        auto found = check_for_update(config);
        if (!found) return call.answer(fail(found.error()));
        {
            std::lock_guard lock(found_lock);
            // Stored before the answer goes out, so a page can ask for the install as soon as it
            // hears of the update. An empty result is stored too.
            last_found = *found;
        }
        call.answer(*found ? describe(**found, config) : nlohmann::json(nullptr));
    });
}

void updater_download_and_install(Call&& call) {
    auto config = updater_config();
    if (!enabled(config)) return call.answer(fail(not_configured));
    std::optional<Update> update;
    {
        std::lock_guard lock(found_lock);
        // Works on a copy, so a later check may replace the stored offer while this download runs.
        update = last_found;
    }
    if (!update) return call.answer(fail("Downloading the update failed: no update was found by the last check"));
    auto target = install_target();
    if (!target) return call.answer(fail(target.error()));
    spawn_blocking([call = std::move(call), config, update = std::move(*update), target = std::move(*target)] {
        const std::string window = call.window;
        UpdateEvents events = [&window](const nlohmann::json& event) {
            // Replaces invalid UTF-8 in the dump instead of throwing.
            emit_to(window, "updater:progress", event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        };
        auto installed = download_and_install(update, config, target, events);
        call.answer(installed ? Result<nlohmann::json>(nullptr) : fail(installed.error()));
    });
}

}  // namespace

UpdaterConfig updater_config() {
    std::lock_guard lock(config_lock);
    if (config_override) return *config_override;
    return {QUILM_UPDATER_ENDPOINT, QUILM_UPDATER_PUBKEY, QUILM_VERSION};
}

void set_updater_config(UpdaterConfig config) {
    std::lock_guard lock(config_lock);
    config_override = std::move(config);
}

// Numbers decide first, with missing parts as 0: "1.10.0" is newer than "1.9.9", and "1.2" equals
// "1.2.0".
int compare_versions(std::string_view a, std::string_view b) {
    Version va = parse_version(a), vb = parse_version(b);
    for (std::size_t i = 0; i < std::max(va.numbers.size(), vb.numbers.size()); ++i) {
        unsigned long x = i < va.numbers.size() ? va.numbers[i] : 0;
        unsigned long y = i < vb.numbers.size() ? vb.numbers[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    // With equal numbers, the side without pre-release text is the release and so the newer one.
    if (va.pre.empty() != vb.pre.empty()) return va.pre.empty() ? 1 : -1;
    return compare_pre(va.pre, vb.pre);
}

Result<std::optional<Update>> check_for_update(const UpdaterConfig& config) {
    if (!enabled(config)) return fail(not_configured);
    http::Request request;
    request.url = config.endpoint;
    request.headers = {{"Accept", "application/json"}};
    request.max_body = 4u * 1024u * 1024u;
    auto response = http::perform(request);
    if (!response) return fail("Update check failed: " + response.error().text);
    // 204 means the server has nothing to offer; it must be handled before the range check, which
    // would let it through to the JSON parse.
    if (response->status == 204) return std::optional<Update>{};
    if (response->status < 200 || response->status > 299) {
        return fail("Update check failed: the server answered " + std::to_string(response->status));
    }
    auto manifest = base::parse_json(response->body);
    if (!manifest.is_object()) return fail("Update check failed: the manifest is not a JSON object");
    auto version = opt_string(manifest, "version");
    if (!version || version->empty()) return fail("Update check failed: the manifest names no version");
    // Comes before the package lookup, so a manifest that is not newer is no error even if it
    // lacks an entry for this machine.
    if (compare_versions(*version, config.current_version) <= 0) return std::optional<Update>{};
    const nlohmann::json* entry = platform_entry(manifest);
    if (!entry) return fail("Update check failed: the manifest has no package for linux-" + arch_name());
    auto url = opt_string(*entry, "url");
    auto signature = opt_string(*entry, "signature");
    if (!url || !signature) return fail("Update check failed: the manifest's package has no url or signature");
    Update update;
    update.version = *version;
    if (!update.version.empty() && (update.version.front() == 'v' || update.version.front() == 'V')) {
        update.version.erase(0, 1);
    }
    update.date = opt_string(manifest, "pub_date");
    update.body = opt_string(manifest, "notes");
    update.url = *url;
    update.signature = *signature;
    return std::optional<Update>{std::move(update)};
}

Result<void> download_and_install(const Update& update, const UpdaterConfig& config, const stdfs::path& target,
                                  const UpdateEvents& on_event) {
    if (!enabled(config)) return fail(not_configured);
    auto package = download(update.url, on_event);
    if (!package) return fail(package.error());
    // Verifies the same in-memory bytes that install() writes, so nothing can change between the
    // check and the write.
    if (auto verified = verify_minisign(*package, update.signature, config.pubkey); !verified) {
        return fail(verified.error());
    }
    return install(*package, target);
}

Result<stdfs::path> install_target() {
    const char* image = std::getenv("APPIMAGE");
    // APPIMAGE is set by the AppImage runtime. Requiring an absolute path keeps the target
    // independent of the current directory.
    if (!image || !*image || !stdfs::path(image).is_absolute()) {
        return fail("Installing the update failed: the program was not started from an AppImage");
    }
    return stdfs::path(image);
}

Commands updater_commands() {
    return {
        {"plugin:updater|check", updater_check},
        {"plugin:updater|download_and_install", updater_download_and_install},
    };
}

}  // namespace platform::plugins
