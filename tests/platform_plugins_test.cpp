// Plugin calls as the pages make them: the per-window grants, the file scopes, and the small
// plugins that need no outside service (shell address check, OS, autostart, positioner).
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "platform/app.hpp"
#include "platform/paths.hpp"
#include "platform/plugins/autostart.hpp"
#include "platform/plugins/permissions.hpp"
#include "platform/plugins/positioner.hpp"
#include "platform/plugins/router.hpp"
#include "platform/plugins/shell_open.hpp"
#include "support/test_support.hpp"

namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;

// Turns the answer to a plugin call into a future. Success and failure both pass through settle as
// one Result, so a test can wait for either in the same way.
class Capture final : public platform::Responder {
public:
    void resolve(json value) override { settle(std::move(value)); }
    void reject(std::string sentence) override { settle(fail(std::move(sentence))); }
    // May be called once per object, since a promise hands out its future only a single time.
    std::future<Result<json>> future() { return promise_.get_future(); }

private:
    void settle(Result<json> result) {
        // Only the first answer counts; a second set_value on the same promise would throw. The
        // flag is atomic because an answer may come from a worker thread.
        if (done_.exchange(true)) return;
        promise_.set_value(std::move(result));
    }
    std::promise<Result<json>> promise_;
    std::atomic<bool> done_{false};
};

// One plugin call from the window `window`, answered synchronously or from a worker.
Result<json> call(const std::string& window, const std::string& key, json args = json::object()) {
    // Shared because the request holds the responder as well and may answer from a worker after
    // dispatch has returned.
    auto capture = std::make_shared<Capture>();
    auto answer = capture->future();
    platform::InvokeRequest request;
    request.command = key;
    request.payload = std::move(args);
    request.window_label = window;
    request.responder = capture;
    platform::plugins::dispatch(std::move(request));
    // Blocks without a time limit. The promise is still alive in capture, so a command that gives
    // no answer hangs the test instead of failing it.
    return answer.get();
}

// Arguments for a path relative to the application's data directory, in the form the file commands
// take. An absolute path can be passed too, which the scope test uses to try to get out.
json app_data(const std::string& path) { return {{"path", path}, {"options", {{"baseDir", "AppData"}}}}; }

json write_args(const std::string& path, const std::string& contents) {
    json args = app_data(path);
    args["contents"] = contents;
    return args;
}

// Reads the bytes unchanged. A missing file gives an empty string, so comparing with non-empty
// text also proves that the file exists.
std::string slurp(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test its own empty home, so files and autostart entries do not carry over from one
// test to the next.
class Plugins : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before app_data_dir, which takes its location from the home set here.
        testsupport::isolate_home(home_.path());
        // canonical throws for a path that does not exist and relies on app_data_dir having
        // created the directory. It also resolves links in the temporary path, so data_ is the
        // real location.
        data_ = stdfs::canonical(platform::app_data_dir());
    }
    testsupport::TempDir home_;
    stdfs::path data_;
};

}  // namespace

// Each key is tried from four windows. main and glance have their own grants, while an unknown
// label and an empty one must get nothing, even for the keys that both known windows may use.
TEST(PluginPermissions, EachWindowGetsOnlyItsGrants) {
    using platform::plugins::check_access;
    struct Case {
        const char* key;
        bool main;
        bool glance;
    };
    // The first four rows are the ones granted to both windows. A key has to match exactly: a
    // trailing blank or a missing "plugin:" prefix is refused.
    const Case cases[] = {
        {"plugin:event|listen", true, true},          {"plugin:window|theme", true, true},
        {"plugin:window|is_fullscreen", true, true},  {"plugin:app|version", true, true},
        {"plugin:window|set_theme", true, false},     {"plugin:window|start_dragging", true, false},
        {"plugin:app|set_app_theme", true, false},    {"plugin:fs|read_text_file", true, false},
        {"plugin:fs|write_text_file", true, false},   {"plugin:fs|rename", true, false},
        {"plugin:fs|exists", true, false},            {"plugin:notification|notify", true, false},
        {"plugin:notification|is_permission_granted", true, false},
        {"plugin:keyring|get_password", true, false}, {"plugin:os|os_type", true, false},
        {"plugin:os|arch", true, false},              {"plugin:autostart|enable", true, false},
        {"plugin:updater|check", true, false},        {"plugin:updater|download_and_install", true, false},
        {"plugin:process|restart", true, false},      {"plugin:shell|open", true, false},
        // Deny by default: unknown commands, the positioner, other windows, near-miss keys.
        {"plugin:fs|copy_file", false, false},        {"plugin:positioner|move_window", false, false},
        {"plugin:shell|execute", false, false},       {"plugin:fs|exists ", false, false},
        {"fs|exists", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(check_access("main", c.key).allowed, c.main) << c.key;
        EXPECT_EQ(check_access("glance", c.key).allowed, c.glance) << c.key;
        EXPECT_FALSE(check_access("other", c.key).allowed) << c.key;
        EXPECT_FALSE(check_access("", c.key).allowed) << c.key;
    }
    // write_text_file and remove have scoped grants only; read_text_file both kinds.
    auto write = check_access("main", "plugin:fs|write_text_file");
    // A call whose access is not unscoped depends on the listed scopes. The comparison is exact,
    // so a scope added to or taken from either command shows up here.
    EXPECT_FALSE(write.unscoped);
    EXPECT_EQ(write.scopes, std::vector<int>{4});
    auto read = check_access("main", "plugin:fs|read_text_file");
    EXPECT_TRUE(read.unscoped);
    EXPECT_EQ(read.scopes, std::vector<int>{3});
}

// $APPDATA stands for the root passed in. One star stays within a single path segment, while two
// stars also reach into deeper directories but do not match the directory itself.
TEST(PluginPermissions, ScopePatterns) {
    using platform::plugins::path_matches;
    const std::string root = "/home/u/.local/share/app";
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    };
    // Matching goes by whole segments, so the sibling directory appx is not inside app. A star can
    // also end a name, as in the row for the unreadable copy with its number.
    const Case cases[] = {
        {"$APPDATA", "/home/u/.local/share/app", true},
        {"$APPDATA", "/home/u/.local/share/app/x", false},
        {"$APPDATA/config.json", "/home/u/.local/share/app/config.json", true},
        {"$APPDATA/config.json", "/home/u/.local/share/app/config.jsonx", false},
        {"$APPDATA/sessions/**", "/home/u/.local/share/app/sessions/a.json", true},
        {"$APPDATA/sessions/**", "/home/u/.local/share/app/sessions/a/b/c.json", true},
        {"$APPDATA/sessions/**", "/home/u/.local/share/app/sessions", false},
        {"$APPDATA/sessions/**", "/home/u/.local/share/app/other/a.json", false},
        {"$APPDATA/*", "/home/u/.local/share/app/a", true},
        {"$APPDATA/*", "/home/u/.local/share/app/a/b", false},
        {"$APPDATA/config.json.unreadable-*", "/home/u/.local/share/app/config.json.unreadable-1700000000000", true},
        {"$APPDATA/**", "/home/u/.local/share/appx/config.json", false},
        {"$APPDATA/**", "/home/u/.local/share", false},
        // A pattern-like application directory name is matched literally.
        {"$APPDATA/**", "/home/u/.local/share/app/a", true},
    };
    for (const auto& c : cases) EXPECT_EQ(path_matches(c.pattern, root, c.path), c.match) << c.pattern << " " << c.path;
    // Here the root itself contains a star. Treated as part of the pattern, "a*" would match "ab"
    // and let the call out of its directory.
    EXPECT_FALSE(path_matches("$APPDATA/**", "/data/a*", "/data/ab/x"));
}

TEST_F(Plugins, GlanceCallsAreRefusedBeforeAnythingRuns) {
    // A refused write leaves no file; a refused autostart leaves no entry.
    auto refused = call("glance", "plugin:fs|write_text_file", write_args("config.json", "{}"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), platform::plugins::refusal("plugin:fs|write_text_file", "glance"));
    // The error text alone would not prove that nothing ran, so the disk is checked as well.
    EXPECT_FALSE(stdfs::exists(data_ / "config.json"));
    EXPECT_FALSE(call("glance", "plugin:autostart|enable"));
    EXPECT_FALSE(stdfs::exists(platform::plugins::autostart_entry_path()));
    // These are all granted to main, so the refusals come from the window label and not from
    // unknown commands.
    for (const char* key : {"plugin:fs|read_text_file", "plugin:fs|exists", "plugin:os|os_type",
                            "plugin:notification|is_permission_granted", "plugin:updater|check",
                            "plugin:process|restart", "plugin:shell|open", "plugin:keyring|get_password",
                            "plugin:window|set_theme", "plugin:app|set_app_theme"}) {
        // The same file arguments go to every command, although many of them take none. The answer
        // is still the refusal and not a complaint about arguments, so access is decided first.
        auto answer = call("glance", key, app_data("config.json"));
        ASSERT_FALSE(answer) << key;
        EXPECT_NE(answer.error().find("not allowed"), std::string::npos) << key << ": " << answer.error();
    }
    // Granted to glance: the version query runs.
    auto version = call("glance", "plugin:app|version");
    ASSERT_TRUE(version) << version.error();
    EXPECT_EQ(*version, QUILM_VERSION);
    // Granted but not provided here: not found, never run.
    EXPECT_EQ(call("main", "plugin:menu|new").error(), "Command plugin:menu|new not found");
    // Without a grant the answer is "not allowed", even though no such plugin exists. "Not found"
    // is said only of a command that has passed the access check, as in the line above.
    EXPECT_NE(call("main", "plugin:nothing|here").error().find("not allowed"), std::string::npos);
}

// Follows the steps of saving settings: write a temporary file, rename it to config.json, read it
// back.
TEST_F(Plugins, SettingsFileRoundTripWithAtomicRename) {
    // The empty path means the data directory itself. SetUp has already created it, so this also
    // shows that a recursive mkdir accepts an existing directory.
    ASSERT_TRUE(call("main", "plugin:fs|mkdir", {{"path", ""}, {"options", {{"baseDir", "AppData"}, {"recursive", true}}}}));
    EXPECT_EQ(*call("main", "plugin:fs|exists", app_data("config.json")), false);
    ASSERT_TRUE(call("main", "plugin:fs|write_text_file", write_args("config.json.tmp", "{\"version\":26}")));
    // A rename names a base directory for each of its two paths, and both paths have to lie within
    // the scopes.
    json rename = {{"oldPath", "config.json.tmp"},
                   {"newPath", "config.json"},
                   {"options", {{"oldPathBaseDir", "AppData"}, {"newPathBaseDir", "AppData"}}}};
    ASSERT_TRUE(call("main", "plugin:fs|rename", rename));
    EXPECT_FALSE(stdfs::exists(data_ / "config.json.tmp"));
    EXPECT_EQ(*call("main", "plugin:fs|exists", app_data("config.json")), true);
    EXPECT_EQ(*call("main", "plugin:fs|read_text_file", app_data("config.json")), "{\"version\":26}");
    // Setting an unreadable file aside is allowed; renaming it anywhere else is not.
    rename["oldPath"] = "config.json";
    rename["newPath"] = "config.json.unreadable-1700000000000";
    ASSERT_TRUE(call("main", "plugin:fs|rename", rename));
    rename["oldPath"] = "config.json.unreadable-1700000000000";
    rename["newPath"] = "elsewhere.json";
    EXPECT_FALSE(call("main", "plugin:fs|rename", rename));
    // The refused rename must leave the source where it was.
    EXPECT_TRUE(stdfs::exists(data_ / "config.json.unreadable-1700000000000"));
    // An absolute path inside the scope is the same file.
    ASSERT_TRUE(call("main", "plugin:fs|write_text_file",
                     {{"path", (data_ / "config.json").string()}, {"contents", "abs"}}));
    // The path was absolute and had no base directory, yet it passed because it lies inside the
    // scope.
    EXPECT_EQ(slurp(data_ / "config.json"), "abs");
}

// Tries to leave the granted directories with "..", absolute paths and symbolic links, then looks
// at the disk to see what really happened.
TEST_F(Plugins, FilePathsStayInsideTheirScopes) {
    testsupport::TempDir outside;
    stdfs::create_directories(data_ / "sessions");
    std::ofstream(outside.path() / "secret.txt") << "outside";
    stdfs::create_directory_symlink(outside.path(), data_ / "sessions" / "out");
    // The target does not exist yet. A write that followed this link would create planted.txt
    // outside the data directory.
    stdfs::create_symlink(outside.path() / "planted.txt", data_ / "sessions" / "dangling");
    // Points at a file that exists and may not be removed directly, so removing the link shows
    // whether the link or its target is deleted.
    stdfs::create_symlink(data_ / "config.json", data_ / "sessions" / "to-config");
    std::ofstream(data_ / "config.json") << "{}";

    struct Case {
        const char* key;
        json args;
        bool ok;
    };
    const std::string abs_outside = (outside.path() / "secret.txt").string();
    // The rows run in order on the same files: the first one writes s1.json, a later one reads it
    // and the last one removes it. "sessions/deep/../s2.json" is refused although it would end up
    // inside sessions, so a ".." is refused wherever it leads.
    const Case cases[] = {
        {"plugin:fs|write_text_file", write_args("sessions/s1.json", "[]"), true},
        {"plugin:fs|write_text_file", write_args("sessions/deep/../s2.json", "[]"), false},
        {"plugin:fs|write_text_file", write_args("other.json", "x"), false},
        {"plugin:fs|write_text_file", write_args("../escape.json", "x"), false},
        {"plugin:fs|write_text_file", write_args("sessions/../../escape.json", "x"), false},
        {"plugin:fs|write_text_file", write_args(abs_outside, "x"), false},
        {"plugin:fs|write_text_file", {{"path", abs_outside}, {"contents", "x"}}, false},
        {"plugin:fs|write_text_file", {{"path", "config.json"}, {"contents", "x"}}, false},  // relative, no base
        {"plugin:fs|write_text_file", write_args("sessions/out/secret.txt", "x"), false},
        {"plugin:fs|write_text_file", write_args("sessions/dangling", "x"), false},
        {"plugin:fs|read_text_file", app_data("sessions/out/secret.txt"), false},
        {"plugin:fs|read_text_file", app_data("sessions/s1.json"), true},
        {"plugin:fs|read_text_file", {{"path", abs_outside}}, false},
        {"plugin:fs|exists", app_data("../../../../etc/passwd"), false},
        {"plugin:fs|exists", {{"path", "/etc/passwd"}}, false},
        {"plugin:fs|exists", {{"path", "config.json"}, {"options", {{"baseDir", "Home"}}}}, false},
        {"plugin:fs|read_dir", app_data("sessions"), true},
        {"plugin:fs|read_dir", app_data("sessions/out"), false},
        {"plugin:fs|remove", app_data("config.json"), false},
        {"plugin:fs|remove", app_data("sessions/out/secret.txt"), false},
        // Removing a link inside the sessions removes the link, never the file it names.
        {"plugin:fs|remove", app_data("sessions/to-config"), true},
        {"plugin:fs|remove", app_data("sessions/s1.json"), true},
    };
    for (const auto& c : cases) {
        auto answer = call("main", c.key, c.args);
        // The message carries the arguments and the answer, because many rows share a key and
        // could not be told apart by it.
        EXPECT_EQ(bool(answer), c.ok) << c.key << " " << c.args.dump() << ": "
                                      << (answer ? answer->dump() : answer.error());
    }
    EXPECT_EQ(slurp(outside.path() / "secret.txt"), "outside");
    EXPECT_FALSE(stdfs::exists(outside.path() / "planted.txt"));
    // Both rows that name escape.json would land here, one level above the data directory: "../"
    // from the directory itself and "../../" from sessions.
    EXPECT_FALSE(stdfs::exists(data_.parent_path() / "escape.json"));
    // Still the original text, so neither the refused writes and remove nor the removal of the
    // link touched the file.
    EXPECT_EQ(slurp(data_ / "config.json"), "{}");
    EXPECT_FALSE(stdfs::exists(data_ / "sessions" / "s1.json"));
    // is_symlink looks at the link itself, whereas exists would follow it to config.json.
    EXPECT_FALSE(stdfs::is_symlink(data_ / "sessions" / "to-config"));
    auto refused = call("main", "plugin:fs|read_text_file", app_data("sessions/out/secret.txt"));
    // The error repeats the path as the caller wrote it and does not reveal where the link leads.
    EXPECT_EQ(refused.error(), "forbidden path: sessions/out/secret.txt");
}

TEST(PluginShell, OnlyWebAndMailAddressesOpen) {
    struct Case {
        const char* address;
        bool ok;
    };
    const Case cases[] = {
        {"https://example.com/page?q=1", true}, {"http://127.0.0.1:8080/", true}, {"HTTPS://EXAMPLE.COM", true},
        {"mailto:someone@example.com", true},  {"file:///etc/passwd", false},    {"javascript:alert(1)", false},
        {"ftp://example.com/", false},         {"smb://host/share", false},      {"https://", false},
        {"/usr/bin/xterm", false},             {"https://exa mple.com", false},  {"", false},
        {"https://example.com/\n--help", false}, {"x-scheme-handler://evil", false},
    };
    // Calls the check directly, so the accepted addresses do not start a browser or mail program
    // during the test.
    for (const auto& c : cases) {
        EXPECT_EQ(bool(platform::plugins::check_open_address(c.address)), c.ok) << c.address;
    }
    // A refused scheme fails through the command without opening anything.
    auto answer = call("main", "plugin:shell|open", {{"path", "file:///etc/passwd"}});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Opening the address failed: it is not a web or mail address");
    // A call without the address fails as any command with a missing argument does.
    auto missing = call("main", "plugin:shell|open");
    // call was given no arguments and sent an empty object, so the key path is missing.
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(),
              "invalid args `path` for command `plugin:shell|open`: command plugin:shell|open missing required key path");
}

// Compares the reported architecture with the kernel's own answer instead of a fixed name, so the
// test holds on both kinds of machine named below.
TEST(PluginOs, TypeAndArchitecture) {
    EXPECT_EQ(*call("main", "plugin:os|os_type"), "linux");
    struct utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const std::string machine = names.machine;
    auto arch = call("main", "plugin:os|arch");
    ASSERT_TRUE(arch);
    // On other machines the reported name is not compared, only that there is one.
    if (machine == "x86_64" || machine == "aarch64") {
        EXPECT_EQ(*arch, machine);
    }
}

// Goes through enable, is_enabled and disable, checking the entry file at each stage. The file
// lies in the isolated home, so the user's own autostart directory stays untouched.
TEST_F(Plugins, AutostartEntryStartsTheProgramHidden) {
    // Must come before enable: the arguments configured here are what ends up behind the program
    // path in the Exec line.
    platform::register_plugin("autostart", R"({"args":["--hidden"]})");
    const auto entry = platform::plugins::autostart_entry_path();
    EXPECT_EQ(entry, home_.path() / ".config" / "autostart" / (std::string(QUILM_APP_IDENTIFIER) + ".desktop"));
    EXPECT_EQ(*call("main", "plugin:autostart|is_enabled"), false);
    ASSERT_TRUE(call("main", "plugin:autostart|enable"));
    EXPECT_EQ(*call("main", "plugin:autostart|is_enabled"), true);
    const std::string text = slurp(entry);
    // The link names the running program, which here is the test binary.
    const std::string exe = stdfs::read_symlink("/proc/self/exe").string();
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
    // The path is expected without quotes, so the test binary has to lie at a path with no blanks
    // or other characters that need quoting.
    EXPECT_NE(text.find("\nExec=" + exe + " --hidden\n"), std::string::npos) << text;
    ASSERT_TRUE(call("main", "plugin:autostart|disable"));
    EXPECT_FALSE(stdfs::exists(entry));
    EXPECT_EQ(*call("main", "plugin:autostart|is_enabled"), false);
    EXPECT_TRUE(call("main", "plugin:autostart|disable")) << "disabling twice is fine";

    // Paths with blanks, quotes and percent signs stay one argument with no field codes.
    auto odd = platform::plugins::autostart_entry_text("Q", "/opt/my app/q\"%u", {"--hidden"});
    // The blank forces quotes around the path. The quote inside it gets a backslash, which is
    // doubled because desktop files also escape backslashes in their values. "%u" becomes "%%u",
    // so it is read as text and not as a field code.
    EXPECT_NE(odd.find("\nExec=\"/opt/my app/q\\\\\"%%u\" --hidden\n"), std::string::npos) << odd;
}

// Horizontally the card is centred on the icon: 1000 + 24 / 2 - 320 / 2 = 852. The result is then
// moved as far as needed to keep the card within the work area.
TEST(PluginPositioner, TrayCentrePlacement) {
    using platform::plugins::TrayRect;
    platform::Monitor monitor;
    monitor.position = {0, 0};
    monitor.size = {1920, 1080};
    // The work area runs from 32 to 1040, leaving out a strip at the top and another at the bottom
    // of the 1080 pixels.
    monitor.work_position = {0, 32};
    monitor.work_size = {1920, 1008};
    const platform::PhysicalSize card{320, 400};
    struct Case {
        TrayRect tray;
        double x, y;
    };
    // Above the icon at 1048 the card would start at 648 and end at 1048, so it moves up to 1040 -
    // 400 = 640. The icon at 1900 would put it at 1750, beyond the limit of 1920 - 320 = 1600. The
    // icon at 0 would give -148, which becomes 0.
    const Case cases[] = {
        {{{1000, 0}, {24, 32}}, 852, 32},       // top panel: below the icon
        {{{1000, 1000}, {24, 32}}, 852, 600},   // bottom panel: above the icon
        {{{1000, 1048}, {24, 32}}, 852, 640},   // kept inside the work area
        {{{1900, 0}, {20, 32}}, 1600, 32},      // at the right edge: kept on screen
        {{{0, 0}, {24, 32}}, 0, 32},            // at the left edge
    };
    for (const auto& c : cases) {
        auto p = platform::plugins::tray_center_position(c.tray, card, monitor);
        EXPECT_DOUBLE_EQ(p.x, c.x) << c.tray.position.x << "," << c.tray.position.y;
        EXPECT_DOUBLE_EQ(p.y, c.y) << c.tray.position.x << "," << c.tray.position.y;
    }
    // No icon position has been reported yet, so there is nothing to move to. The rectangle is
    // kept for the whole process, so these two checks have to run before set_tray_rect is called.
    EXPECT_FALSE(platform::plugins::tray_rect());
    EXPECT_FALSE(platform::plugins::move_to_tray_center("glance"));
    // The first pair is the position and the second the size, so the height read back below is 40.
    platform::plugins::set_tray_rect({{10, 20}, {30, 40}});
    ASSERT_TRUE(platform::plugins::tray_rect());
    EXPECT_DOUBLE_EQ(platform::plugins::tray_rect()->size.height, 40);
}
