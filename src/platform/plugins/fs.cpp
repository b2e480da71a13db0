// File-system plugin: text files and directories below the application data directory, each
// path confined to the scopes of the grants that matched the call.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/files.hpp"
#include "platform/paths.hpp"
#include "platform/plugins/modules.hpp"

namespace platform::plugins {

namespace {

namespace stdfs = std::filesystem;
using base::os_error_text;

// Serves both for paths outside the scopes and for paths that cannot be resolved. It repeats the
// path as the page wrote it, so the resolved location is not disclosed.
std::string forbidden(std::string_view path) { return "forbidden path: " + std::string(path); }

// The result of resolve once its checks have passed. If "a/l" is a link to "b/f", `entry` ends in
// a/l and `target` in b/f. Reading, writing, listing and creating use `target`; removing and
// renaming use `entry`.
struct Resolved {
    std::string given;  // as the page wrote it, for messages
    stdfs::path entry;  // the entry itself: the parent resolved, the last component as named
    stdfs::path target; // everything resolved, following a link in the last component
};

// Deny patterns come first and override any allow pattern. A path that matches nothing is refused,
// so an empty allow list admits nothing.
bool allowed(const PathRules& rules, const std::string& root, const stdfs::path& path) {
    const std::string text = path.string();
    for (const auto& pattern : rules.deny) {
        if (path_matches(pattern, root, text)) return false;
    }
    for (const auto& pattern : rules.allow) {
        if (path_matches(pattern, root, text)) return true;
    }
    return false;
}

// With a trailing slash, "a/b/" has an empty file name and "a/b" as its parent, which would spoil
// the split into parent and last component in resolve. The size test keeps "/" itself.
stdfs::path without_trailing_slash(stdfs::path p) {
    std::string text = p.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// on_entry is for calls that act on a link itself, whose target may then lie outside the scopes;
// on_target is for calls that go through the link.
enum class Acts { on_target, on_entry };

// Resolves the path argument `path_key` with its base directory option `base_key` and checks
// it against the call's scopes: the path as written, its entry and (for calls that follow a
// link in the last component) its final target must all lie inside them, so neither ".." nor
// a symbolic link leads out.
Result<Resolved> resolve(const Call& call, std::string_view path_key, std::string_view base_key,
                         Acts acts = Acts::on_target) {
    auto text = text_arg(call, call.args, path_key);
    if (!text) return fail(text.error());
    const nlohmann::json options = call.args.value("options", nlohmann::json::object());
    auto base = opt_text_arg(call, options, base_key);
    if (!base) return fail(base.error());

    std::error_code ec;
    // The root is resolved too, because the data directory may itself lie behind a link; resolved
    // paths could then not be compared with patterns built on the unresolved one.
    const stdfs::path root = stdfs::weakly_canonical(app_data_dir(), ec);
    if (ec) return fail("Resolving the application data directory failed: " + ec.message());

    stdfs::path given(*text);
    // System calls stop at a NUL byte, so "a\0b" would be checked as one path and opened as "a".
    if (text->find('\0') != std::string::npos) return fail(forbidden(*text));
    // Refused before normalising, which would cancel "link/.." as text, while the system would go
    // to the parent of the link's target. Only a whole component counts, so "a..b" passes.
    for (const auto& part : given) {
        if (part == "..") return fail(forbidden(*text));
    }
    stdfs::path lexical;
    if (*base) {
        if (**base != "AppData") return fail("Unsupported base directory: " + **base);
        // Joining an absolute path replaces the root: root / "/x/y" is "/x/y". Such a path is then
        // judged by the scopes below like any other.
        lexical = (root / given).lexically_normal();
    } else {
        if (!given.is_absolute()) return fail(forbidden(*text));
        lexical = given.lexically_normal();
    }
    lexical = without_trailing_slash(lexical);

    stdfs::path entry = lexical;
    if (lexical != root && lexical.has_parent_path()) {
        // Only the parent is resolved, so a link in the last component keeps its own name. The
        // root is left out, being resolved already.
        entry = stdfs::weakly_canonical(lexical.parent_path(), ec);
        if (ec) return fail(forbidden(*text));
        entry /= lexical.filename();
    }
    // The weak form accepts a path whose end does not exist yet, which writing a new file or
    // creating a directory needs.
    stdfs::path target = stdfs::weakly_canonical(lexical, ec);
    if (ec) return fail(forbidden(*text));
    target = without_trailing_slash(target);

    const PathRules rules = path_rules(call.window, call.access);
    const std::string root_text = root.string();
    // If an allowed directory holds a link to a file elsewhere, the first two paths still lie
    // inside it, and only the check of `target` refuses the call. Comparing addresses tells which
    // of the three is at hand.
    for (const auto* path : {&lexical, &entry, &target}) {
        if (path == &target && acts == Acts::on_entry) continue;
        if (!allowed(rules, root_text, *path)) return fail(forbidden(*text));
    }
    return Resolved{*text, entry, target};
}

// "failed to {what} file at path: {given} with error: {why}".
std::unexpected<std::string> file_failure(std::string_view what, const Resolved& path, const std::string& why) {
    return fail("failed to " + std::string(what) + " file at path: " + path.given + " with error: " + why);
}

Result<std::string> read_all(const Resolved& path) {
    // The target has no links left in it; a link appearing there since is not followed.
    base::UniqueFd fd(::open(path.target.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd) return file_failure("open", path, os_error_text(errno));
    std::string contents;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        // A signal can interrupt a read before any data has arrived; that is no failure, so the
        // read is repeated. A read may also return less than asked, and only 0 marks the end of
        // the file.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return file_failure("read", path, os_error_text(errno));
        if (n == 0) break;
        contents.append(buffer, std::size_t(n));
    }
    return contents;
}

Result<void> write_all(const Resolved& path, std::string_view contents) {
    // An existing file is emptied on opening, so a failure later on can leave it short. A page
    // that must keep the old contents until the new ones are complete can write under another name
    // and then call rename. The mode applies only to a newly created file and is reduced by the
    // umask.
    base::UniqueFd fd(::open(path.target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd) return file_failure("open", path, os_error_text(errno));
    if (auto written = base::write_all(fd.get(), contents); !written) return file_failure("write", path, written.error());
    // On disk before a rename can put it in the place of the file it replaces.
    if (::fsync(fd.get()) != 0) return file_failure("write", path, os_error_text(errno));
    // The descriptor is released first so that its owner does not close it a second time. The
    // result counts because some file systems report a failed write only on closing.
    if (::close(fd.release()) != 0) return file_failure("write", path, os_error_text(errno));
    return {};
}

void fs_exists(Call&& call) {
    auto path = resolve(call, "path", "baseDir");
    if (!path) return call.answer(fail(path.error()));
    std::error_code ec;
    bool present = stdfs::exists(path->target, ec);
    // A path outside the scopes is an error, but a lookup that fails within them is answered with
    // false.
    call.answer(nlohmann::json(present && !ec));
}

void fs_read_text_file(Call&& call) {
    auto path = resolve(call, "path", "baseDir");
    if (!path) return call.answer(fail(path.error()));
    auto contents = read_all(*path);
    if (!contents) return call.answer(fail(contents.error()));
    call.answer(nlohmann::json(std::move(*contents)));
}

void fs_read_file(Call&& call) {
    auto path = resolve(call, "path", "baseDir");
    if (!path) return call.answer(fail(path.error()));
    auto contents = read_all(*path);
    if (!contents) return call.answer(fail(contents.error()));
    nlohmann::json bytes = nlohmann::json::array();
    // Bytes become numbers: "Hi" gives [72, 105]. The unsigned type matters where char is signed,
    // as byte 0xFF would otherwise arrive as -1 and not 255.
    for (unsigned char c : *contents) bytes.push_back(c);
    call.answer(std::move(bytes));
}

void fs_write_text_file(Call&& call) {
    auto path = resolve(call, "path", "baseDir");
    if (!path) return call.answer(fail(path.error()));
    // Checked before write_all opens the file, so a call with bad contents does not empty it.
    auto contents = text_arg(call, call.args, "contents");
    if (!contents) return call.answer(fail(contents.error()));
    auto written = write_all(*path, *contents);
    if (!written) return call.answer(fail(written.error()));
    call.answer(nlohmann::json(nullptr));
}

void fs_mkdir(Call&& call) {
    auto path = resolve(call, "path", "baseDir");
    if (!path) return call.answer(fail(path.error()));
    const nlohmann::json options = call.args.value("options", nlohmann::json::object());
    std::error_code ec;
    if (bool_option(options, "recursive", false)) {
        stdfs::create_directories(path->target, ec);
    } else if (!stdfs::create_directory(path->target, ec) && !ec) {
        ec = std::make_error_code(std::errc::file_exists);
    }
    if (ec) return call.answer(fail("failed to create directory at path: " + path->given + " with error: " + ec.message()));
    call.answer(nlohmann::json(nullptr));
}

void fs_read_dir(Call&& call) {
    auto path = resolve(call, "path", "baseDir");
    if (!path) return call.answer(fail(path.error()));
    std::error_code ec;
    nlohmann::json entries = nlohmann::json::array();
    for (stdfs::directory_iterator it(path->target, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate error code, so one entry whose kind cannot be read does not end the listing;
        // it appears with all three flags false.
        std::error_code kind;
        // Describes the entry without following it, so a link to a directory has isSymlink set and
        // isDirectory not.
        const auto link = it->symlink_status(kind);
        entries.push_back({{"name", it->path().filename().string()},
                           {"isDirectory", stdfs::is_directory(link)},
                           {"isFile", stdfs::is_regular_file(link)},
                           {"isSymlink", stdfs::is_symlink(link)}});
    }
    // An error partway also ends the loop, so it is tested here and the partial list is not sent.
    if (ec) return call.answer(fail("failed to read directory at path: " + path->given + " with error: " + ec.message()));
    call.answer(std::move(entries));
}

void fs_remove(Call&& call) {
    auto path = resolve(call, "path", "baseDir", Acts::on_entry);
    if (!path) return call.answer(fail(path.error()));
    const nlohmann::json options = call.args.value("options", nlohmann::json::object());
    std::error_code ec;
    if (bool_option(options, "recursive", false)) {
        stdfs::remove_all(path->entry, ec);
    } else if (!stdfs::remove(path->entry, ec) && !ec) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (ec) return call.answer(fail("failed to remove path: " + path->given + " with error: " + ec.message()));
    call.answer(nlohmann::json(nullptr));
}

void fs_rename(Call&& call) {
    auto from = resolve(call, "oldPath", "oldPathBaseDir", Acts::on_entry);
    if (!from) return call.answer(fail(from.error()));
    // Both ends are resolved and checked, each with its own base directory, before anything moves.
    auto to = resolve(call, "newPath", "newPathBaseDir", Acts::on_entry);
    if (!to) return call.answer(fail(to.error()));
    // The entries themselves move; a link is renamed, never the file it points at.
    if (std::rename(from->entry.c_str(), to->entry.c_str()) != 0) {
        return call.answer(fail("failed to rename old path: " + from->given + " to new path: " + to->given +
                                " with error: " + os_error_text(errno)));
    }
    call.answer(nlohmann::json(nullptr));
}

}  // namespace

// Each handler in this table calls resolve before it touches the disk. A new one must do the same,
// for the scopes are checked nowhere else in these handlers.
Commands fs_commands() {
    return {
        {"plugin:fs|exists", fs_exists},
        {"plugin:fs|read_text_file", fs_read_text_file},
        {"plugin:fs|read_file", fs_read_file},
        {"plugin:fs|write_text_file", fs_write_text_file},
        {"plugin:fs|mkdir", fs_mkdir},
        {"plugin:fs|read_dir", fs_read_dir},
        {"plugin:fs|remove", fs_remove},
        {"plugin:fs|rename", fs_rename},
    };
}

}  // namespace platform::plugins
