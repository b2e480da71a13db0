// Restarting re-executes the program with the arguments it was started with. The test
// re-executes itself in a child: the fresh start writes its arguments down and ends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app.hpp"
#include "platform/plugins/process.hpp"
#include "support/test_support.hpp"

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(ProcessPlugin, RestartStartsTheSameProgramWithTheSameArguments) {
    if (const char* probe = std::getenv("QUILM_RESTART_PROBE")) {
        // The restarted copy: record how it was started, then end without running more.
        std::ofstream(probe, std::ios::binary) << read_file("/proc/self/cmdline");
        std::ofstream(std::string(probe) + ".exe") << std::filesystem::read_symlink("/proc/self/exe").string();
        std::_Exit(0);
    }

    auto argv = platform::plugins::restart_argv();
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv.front(), std::filesystem::read_symlink("/proc/self/exe").string());
    auto args = platform::launch_args();
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 1, argv.end()), args);

    testsupport::TempDir dir;
    const auto probe = dir.path() / "cmdline";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("QUILM_RESTART_PROBE", probe.c_str(), 1);
        (void)platform::plugins::restart();
        std::_Exit(42);  // only when the re-exec failed
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the restarted program did not run";
    // This program by its full path, then exactly this process's arguments.
    std::vector<std::string> seen;
    std::string all = read_file(probe);
    for (std::size_t start = 0; start < all.size();) {
        auto end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        seen.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(seen, argv);
    EXPECT_EQ(read_file(dir.path() / "cmdline.exe"), argv.front());
}
