#include "platform/plugins/process.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <linux/close_range.h>

#include "base/files.hpp"
#include "platform/app.hpp"
#include "platform/plugins/modules.hpp"
#include "platform/runtime.hpp"

namespace platform::plugins {

std::vector<std::string> restart_argv() {
    std::vector<std::string> argv;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    argv.push_back(ec ? std::string("/proc/self/exe") : exe.string());
    for (auto& arg : launch_args()) argv.push_back(std::move(arg));
    return argv;
}

Result<void> restart() {
    auto args = restart_argv();
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    // Nothing the old process held open leaks into the new one.
    ::syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
    // The path, not /proc/self/exe: after an update the new file there is the one to start.
    ::execv(args.front().c_str(), argv.data());
    int code = errno;
    return fail("Restarting the application failed: " + base::os_error_text(code));
}

Commands process_commands() {
    return {{"plugin:process|restart", [](Call&& call) {
                 auto restarted = restart();
                 call.answer(fail(restarted ? std::string("Restarting the application failed") : restarted.error()));
             }}};
}

}  // namespace platform::plugins
