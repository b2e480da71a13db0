// Setup: the keyring service name, the desktop entry and icon, and the real program's start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/assets.hpp"
#include "shell/desktop_entry.hpp"
#include "shell/setup.hpp"
#include "support/test_support.hpp"
#include "support/ui_app.hpp"
#include "support/webdriver.hpp"

namespace {

namespace fs = std::filesystem;

// Checks setup at two levels. Some tests call the shell functions in this process and compare
// names, entry text and files with exact expectations, steering the data directory through
// environment variables. The others launch the built program through Program, which gives each run
// its own temporary home, private display and output files, and judge it by its exit status, its
// output and the files it leaves. slurp gives an empty string for a file that cannot be opened, so
// polling may begin before the file exists.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SetupKeyring, ServiceNameFromIdentifier) {
    // The .dev names come back unchanged. For the others a lowercase "pro" anywhere selects the
    // pro service: "approach" contains it, while "Pro" with a capital does not and ends at home.
    const std::pair<const char*, const char*> cases[] = {
        {"com.quilm.telemetry.pro.dev", "com.quilm.telemetry.pro.dev"},
        {"com.quilm.telemetry.home.dev", "com.quilm.telemetry.home.dev"},
        {"com.quilm.telemetry.pro", "com.quilm.telemetry.pro"},
        {"org.example.approach", "com.quilm.telemetry.pro"},
        {"com.quilm.telemetry.Pro", "com.quilm.telemetry.home"},
        {"com.quilm.telemetry.home", "com.quilm.telemetry.home"},
    };
    for (const auto& [identifier, service] : cases) EXPECT_EQ(shell::keyring_service_for(identifier), service) << identifier;
}

TEST(SetupDesktopEntry, TextAndEscaping) {
    EXPECT_EQ(shell::desktop_entry_text("Quilm Telemetry Pro", "/opt/q/quilm", "/h/.local/share/icons/a.png"),
              "[Desktop Entry]\nName=Quilm Telemetry Pro\nExec=\"/opt/q/quilm\"\n"
              "Icon=/h/.local/share/icons/a.png\nType=Application\nTerminal=false\nCategories=Utility;Network;\n");
    // The expected values show two layers of escaping. Quoting the argument puts a backslash
    // before $, a backtick, a double quote or a backslash; escaping the result as a desktop entry
    // string then doubles each backslash. So $ ends up behind two backslashes, and one backslash
    // becomes four. A percent sign is doubled because Exec uses it for field codes.
    const std::pair<const char*, const char*> exec_cases[] = {
        {"/home/a b/Quilm.AppImage", R"("/home/a b/Quilm.AppImage")"},
        {"/tmp/100%/q", R"("/tmp/100%%/q")"},
        {"/tmp/$x`y\"z", R"("/tmp/\\$x\\`y\\"z")"},
        {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
        {"/tmp/new\nline", R"("/tmp/new\nline")"},
    };
    for (const auto& [program, exec] : exec_cases) EXPECT_EQ(shell::desktop_exec_quoted(program), exec) << program;
    EXPECT_EQ(shell::desktop_escape("a\\b\tc"), "a\\\\b\\tc");
    // A leading space needs \s because readers of such files drop blanks after the equals sign.
    EXPECT_EQ(shell::desktop_escape(" lead"), "\\slead");
}

TEST(SetupDesktopEntry, FilesUnderTheDataDirectory) {
    testsupport::TempDir home;
    testsupport::isolate_home(home.path());
    const fs::path data = home.path() / "xdg-data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // APPIMAGE takes the place of the running executable's path in Exec. The space and the percent
    // sign carry the quoting rules into the file test: Quilm% must be written as Quilm%%.
    setenv("APPIMAGE", "/opt/My Apps/Quilm%.AppImage", 1);

    ASSERT_TRUE(shell::install_desktop_integration("org.test.quilm", "Quilm Test"));
    const fs::path entry = data / "applications/org.test.quilm.desktop";
    const fs::path icon = data / "icons/org.test.quilm.png";
    EXPECT_EQ(slurp(entry), "[Desktop Entry]\nName=Quilm Test\nExec=\"/opt/My Apps/Quilm%%.AppImage\"\nIcon=" +
                                icon.string() + "\nType=Application\nTerminal=false\nCategories=Utility;Network;\n");
    EXPECT_EQ(slurp(icon), platform::find_icon("128x128.png").value());

    // A later start rewrites the entry but leaves an existing icon alone; a deleted icon returns.
    { std::ofstream(icon, std::ios::trunc) << "user's icon"; }
    { std::ofstream(entry, std::ios::trunc) << "stale"; }
    setenv("APPIMAGE", "", 1);  // empty: the running executable's own path
    // An empty display name falls back to "Quilm Telemetry", which the search below expects.
    ASSERT_TRUE(shell::install_desktop_integration("org.test.quilm", ""));
    EXPECT_EQ(slurp(icon), "user's icon");
    const std::string own = fs::read_symlink("/proc/self/exe").string();
    EXPECT_NE(slurp(entry).find("Name=Quilm Telemetry\nExec=\"" + own + "\"\n"), std::string::npos) << slurp(entry);
    fs::remove(icon);
    ASSERT_TRUE(shell::install_desktop_integration("org.test.quilm", "Quilm Test"));
    EXPECT_EQ(slurp(icon), platform::find_icon("128x128.png").value());

    // A relative XDG_DATA_HOME is ignored.
    setenv("XDG_DATA_HOME", "relative/dir", 1);
    auto dir = shell::desktop_data_dir();
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, home.path() / ".local/share");

    // A data directory that cannot hold the files names the failed step.
    const fs::path blocked = home.path() / "blocked";
    { std::ofstream(blocked) << "a file, not a directory"; }
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    auto failed = shell::install_desktop_integration("org.test.quilm", "Quilm Test");
    ASSERT_FALSE(failed);
    // Only the prefix naming the step is compared. It also shows that the icon directory is
    // attempted before the one for entries.
    EXPECT_TRUE(failed.error().starts_with("mkdir icons: ")) << failed.error();
    unsetenv("APPIMAGE");
}

// The real program on a display of its own, its standard error in a file.
struct Program {
    // Members are destroyed in reverse order, so child goes before the display it draws on, and
    // the directory holding its files goes last. Keep this order when adding members.
    testsupport::TempDir home;
    std::unique_ptr<testsupport::PrivateDisplay> display;
    testsupport::ChildProcess child;
    fs::path err;
    fs::path out;

    // Returns false at the first failed step, after recording it with EXPECT, because the ASSERT
    // macros need a function that returns void. Callers stop the test themselves with ASSERT_TRUE.
    bool start(std::vector<std::string> args, bool window_manager) {
        testsupport::isolate_home(home.path());
        auto d = testsupport::PrivateDisplay::start();
        EXPECT_TRUE(d) << d.error();
        if (!d) return false;
        display = std::move(*d);
        if (window_manager) {
            auto wm = display->start_window_manager();
            EXPECT_TRUE(wm) << wm.error();
            if (!wm) return false;
        }
        err = home.path() / "stderr.txt";
        out = home.path() / "stdout.txt";
        testsupport::write_loopback_settings(home.path());
        // The shell redirects both streams and then execs the program, so the exit status or
        // signal seen by the test is the program's own. The argument after the script becomes $0
        // and the rest become $@. The output paths travel as environment variables, which spares
        // them any quoting inside the script.
        std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" >\"$OUTFILE\" 2>\"$ERRFILE\"", QUILM_EXECUTABLE};
        for (auto& a : args) argv.push_back(a);
        auto c = testsupport::ChildProcess::start(
            argv, testsupport::outside_services_on_loopback({{"DISPLAY", display->name()}, {"ERRFILE", err.string()}, {"OUTFILE", out.string()}}));
        EXPECT_TRUE(c) << c.error();
        if (!c) return false;
        child = std::move(*c);
        return true;
    }
    // Waits (bounded) until standard error holds `text`.
    bool wait_for(const std::string& text) {
        // 600 rounds of 50 ms give about 30 seconds. Each round reads the whole file afresh, so
        // text that arrives in pieces is still found.
        for (int i = 0; i < 600; ++i) {
            if (slurp(err).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

// On a display where the window could open, --help and --version answer and end the program
// before any window, database or desktop entry exists; an unknown option is refused the same way.
TEST(SetupProgram, HelpAndVersionAnswerWithoutWindowOrDatabase) {
    struct Case {
        const char* arg;
        int code;
        std::vector<std::string> out;  // each must appear on standard output
        const char* err;               // must appear on standard error ("" when nothing is wanted)
    };
    const Case cases[] = {
        {"--help", 0, {"Usage:", "--version", "--hidden"}, ""},
        {"--version", 0, {"Quilm Telemetry Pro " QUILM_VERSION "\n"}, ""},
        {"--no-such-option", 1, {}, "Unknown option --no-such-option"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        Program p;
        ASSERT_TRUE(p.start({c.arg}, false));
        auto status = p.child.wait_exit(std::chrono::seconds(30));
        ASSERT_TRUE(status.has_value()) << "still running: " << slurp(p.err);
        ASSERT_TRUE(WIFEXITED(*status)) << *status;
        EXPECT_EQ(WEXITSTATUS(*status), c.code) << slurp(p.err);
        const std::string out = slurp(p.out);
        for (const auto& text : c.out) EXPECT_NE(out.find(text), std::string::npos) << out;
        if (*c.err) {
            EXPECT_NE(slurp(p.err).find(c.err), std::string::npos) << slurp(p.err);
        }
        EXPECT_FALSE(fs::exists(p.home.path() / ".local/share" / QUILM_APP_IDENTIFIER / "quilm.db"));
        EXPECT_FALSE(fs::exists(p.home.path() / ".local/share/applications"));
    }
}

TEST(SetupProgram, UnopenableDatabaseStopsTheStart) {
    Program p;
    // The database file's place is taken by a directory.
    const fs::path db_dir = p.home.path() / ".local/share" / QUILM_APP_IDENTIFIER / "quilm.db";
    fs::create_directories(db_dir / "occupied");
    ASSERT_TRUE(p.start({}, false));
    auto status = p.child.wait_exit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    // This failure ends in an abort, not an exit code. The signal is visible because exec replaced
    // the shell; a waiting shell would have turned it into an ordinary exit with 128 + 6 = 134.
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT) << *status;
    EXPECT_NE(slurp(p.err).find("Failed to setup app: "), std::string::npos) << slurp(p.err);
    EXPECT_FALSE(fs::exists(p.home.path() / ".local/share/applications" / (std::string(QUILM_APP_IDENTIFIER) + ".desktop")));
}

TEST(SetupProgram, OrdinaryStartGrowsTheWindowAndWritesTheDesktopEntry) {
    Program p;
    ASSERT_TRUE(p.start({}, true));
    ASSERT_TRUE(p.wait_for("[Window] Opening at")) << slurp(p.err);
    const std::string err = slurp(p.err);
    // Both lines must stand together, in this order. Growing 1600x1100 by 1.2 would give
    // 1920x1320, but the work area less 64 in each direction caps it at 1856x1016.
    EXPECT_NE(err.find("[Window] Desktop reports a 1920x1080 work area\n[Window] Opening at 1856x1016, up from 1600x1100\n"),
              std::string::npos)
        << err;
    // The fitter ends inside the work area (or gives up), whatever the window manager adds.
    EXPECT_TRUE(p.wait_for("sits inside the 1920x1080 work area")) << slurp(p.err);
    const fs::path share = p.home.path() / ".local/share";
    const std::string id = QUILM_APP_IDENTIFIER;
    const std::string entry = slurp(share / "applications" / (id + ".desktop"));
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nName=Quilm Telemetry Pro\nExec=\"" + std::string(QUILM_EXECUTABLE) +
                                  "\"\nIcon=" + (share / "icons" / (id + ".png")).string() + "\n"))
        << entry;
    EXPECT_EQ(slurp(share / "icons" / (id + ".png")), platform::find_icon("128x128.png").value());
}

TEST(SetupProgram, HiddenStartNeitherSizesNorFits) {
    Program p;
    ASSERT_TRUE(p.start({"--hidden"}, true));
    // The desktop entry is written after the database opened; by then setup is under way.
    const fs::path entry = p.home.path() / ".local/share/applications" / (std::string(QUILM_APP_IDENTIFIER) + ".desktop");
    bool written = false;
    for (int i = 0; i < 600 && !written; ++i) {
        written = fs::exists(entry);
        if (!written) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(written);
    // Absence cannot be waited for, so this second gives a stray sizing or fitting line time to
    // reach the file.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(slurp(p.err).find("[Window]"), std::string::npos) << slurp(p.err);
    EXPECT_FALSE(p.child.wait_exit(std::chrono::milliseconds(10)).has_value()) << "a hidden start keeps running";
}

}  // namespace
