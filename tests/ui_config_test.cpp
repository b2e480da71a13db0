// The settings file in the real program: config.js saves and loads config.json through the
// file-system plugin of the page's window, an unreadable file is set aside, and paths that
// leave the application data scopes are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_support.hpp"
#include "support/ui_app.hpp"

namespace {

namespace stdfs = std::filesystem;
using nlohmann::json;

// Binary mode keeps the bytes as they are, so the comparisons below are exact. A file that cannot
// be opened gives an empty string, which then shows up as a failed comparison or an unparsable
// document.
std::string slurp(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(SettingsFileInProgram, SaveLoadCorruptFileAndScopes) {
    auto started = testsupport::UiApp::start();
    ASSERT_TRUE(started) << started.error();
    // The first star opens the result, the second the owner of the program, so this reference
    // holds only as long as started does.
    auto& app = **started;
    const stdfs::path data = app.data_dir();

    // Save through the accessors, then a fresh copy of the module reads the same values back
    // from the file.
    auto saved = app.run(R"JS(
        const config = await import('/js/core/config.js?first');
        const loaded = await config.loadConfig();
        await config.setLastAlertsViewedAt(1765879200000);
        await config.setAppearance({ theme: 'light' });
        const ok = await config.saveConfig();
        const again = await import('/js/core/config.js?second');
        const back = await again.loadConfig();
        return { ok, firstVersion: loaded.version, version: back.version,
                 viewed: back.lastAlertsViewedAt, theme: back.appearance.theme };)JS");
    // Browsers cache modules by full URL. The suffixes ?first and ?second therefore give two
    // separate instances of config.js, and what the second returns cannot come from the memory of
    // the first.
    ASSERT_TRUE(saved) << saved.error();
    // The viewed time does not fit in 32 bits, so a value cut short on its way to the file and
    // back would be noticed.
    EXPECT_EQ(*saved, (json{{"ok", true}, {"firstVersion", 26}, {"version", 26}, {"viewed", 1765879200000LL},
                            {"theme", "light"}}));
    // With exceptions off, broken text gives a discarded value, and the next line fails with the
    // file's content in its message.
    auto on_disk = json::parse(slurp(data / "config.json"), nullptr, false);
    ASSERT_TRUE(on_disk.is_object()) << slurp(data / "config.json");
    EXPECT_EQ(on_disk["version"], 26);
    EXPECT_EQ(on_disk["lastAlertsViewedAt"], 1765879200000LL);
    EXPECT_EQ(on_disk["appearance"]["theme"], "light");
    EXPECT_FALSE(stdfs::exists(data / "config.json.tmp")) << "the temporary file was renamed into place";

    // An unparsable file is set aside and the defaults written in its place.
    std::ofstream(data / "config.json", std::ios::trunc) << "{ not json";
    // The stream above is a temporary that closes at its semicolon, so the broken text is on disk
    // before the page reads it.
    auto recovered = app.run(R"JS(
        const config = await import('/js/core/config.js?third');
        const loaded = await config.loadConfig();
        return { version: loaded.version, theme: loaded.appearance.theme };)JS");
    ASSERT_TRUE(recovered) << recovered.error();
    EXPECT_EQ((*recovered)["version"], 26);
    // The version is 26 before and after, so it cannot tell the two states apart. The theme can:
    // light was saved above, and dark shows that the defaults took over.
    EXPECT_EQ((*recovered)["theme"], "dark");
    // The name goes on after the prefix, so the folder is searched. The copy must hold the broken
    // text unchanged.
    int set_aside = 0;
    for (const auto& entry : stdfs::directory_iterator(data)) {
        if (entry.path().filename().string().starts_with("config.json.unreadable-")) {
            ++set_aside;
            EXPECT_EQ(slurp(entry.path()), "{ not json");
        }
    }
    EXPECT_EQ(set_aside, 1);
    // This version is read from the disk, where the one above came from the module's memory.
    EXPECT_EQ(json::parse(slurp(data / "config.json"), nullptr, false)["version"], 26);

    // Paths out of the scopes, through the page's own bridge.
    testsupport::TempDir outside;
    std::ofstream(outside.path() / "secret.txt") << "outside";
    // The link needs its parent folder first. Its own path lies inside sessions, so only following
    // it shows that the target is elsewhere.
    stdfs::create_directories(data / "sessions");
    stdfs::create_directory_symlink(outside.path(), data / "sessions" / "out");
    auto escapes = app.run(R"JS(
        const bridge = await import('/js/core/bridge.js');
        const attempt = async (promise) => { try { await promise; return 'allowed'; } catch (e) { return bridge.errorText(e); } };
        return {
          parent: await attempt(bridge.fs.readTextFile('../escape.txt')),
          absolute: await attempt(bridge.invoke('plugin:fs|read_text_file', { path: args[0] })),
          link: await attempt(bridge.fs.readTextFile('sessions/out/secret.txt')),
          linkWrite: await attempt(bridge.fs.writeTextFile('sessions/out/new.txt', 'x')),
          otherFile: await attempt(bridge.fs.writeTextFile('other.json', 'x')),
          session: await attempt(bridge.fs.writeTextFile('sessions/s1.json', '[]')),
        };)JS",
        json::array({(outside.path() / "secret.txt").string()}));
    ASSERT_TRUE(escapes) << escapes.error();
    // Each attempt ends as text, either allowed or the error, so one refusal does not stop the
    // rest. The message repeats the path as the page gave it.
    EXPECT_EQ((*escapes)["parent"], "forbidden path: ../escape.txt");
    EXPECT_EQ((*escapes)["absolute"], "forbidden path: " + (outside.path() / "secret.txt").string());
    EXPECT_EQ((*escapes)["link"], "forbidden path: sessions/out/secret.txt");
    EXPECT_EQ((*escapes)["linkWrite"], "forbidden path: sessions/out/new.txt");
    EXPECT_EQ((*escapes)["otherFile"], "forbidden path: other.json");
    // The one permitted write shows that the refusals above do not come from a facility that
    // refuses everything.
    EXPECT_EQ((*escapes)["session"], "allowed");
    // An error text alone would not prove that nothing was written, so the disk is checked too.
    EXPECT_FALSE(stdfs::exists(outside.path() / "new.txt"));
    EXPECT_FALSE(stdfs::exists(data / "other.json"));
    EXPECT_EQ(slurp(data / "sessions" / "s1.json"), "[]");

    // The other facilities the page calls answer through the same bridge.
    auto facilities = app.run(R"JS(
        const bridge = await import('/js/core/bridge.js');
        return { version: await bridge.app.version(), os: await bridge.os.type(),
                 granted: await bridge.notification.isPermissionGranted(),
                 autostart: await bridge.autostart.isEnabled(),
                 webPermission: Notification.permission };)JS");
    ASSERT_TRUE(facilities) << facilities.error();
    EXPECT_EQ(*facilities, (json{{"version", QUILM_VERSION}, {"os", "linux"}, {"granted", true},
                                 {"autostart", false}, {"webPermission", "granted"}}));
}
