/*
 * Starts an iperf3 server through start_listening, which picks the port and retries, then moves
 * the process and port into the returned object. Separately, it counts running iperf3 clients by
 * reading command lines from /proc, so it also sees clients the test did not start itself.
 */
#include "support/iperf_server.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/listening_child.hpp"

namespace testsupport {

Result<std::unique_ptr<IperfServer>> IperfServer::start() {
    // Its reports would fill the test's log.
    auto started = start_listening([](int port) {
        // exec makes iperf3 replace the shell and keep its pid. start_listening looks for the
        // socket in that very process, and a shell left in between would not hold it.
        return std::vector<std::string>{"sh", "-c", "exec iperf3 -s -B 127.0.0.1 -p " + std::to_string(port) +
                                                        " >/dev/null 2>&1"};
    });
    if (!started) return fail("iperf3 server did not start: " + started.error());
    auto server = std::make_unique<IperfServer>();
    server->process_ = std::move(started->process);
    server->port_ = started->port;
    return server;
}

int iperf3_clients(int port) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        // Arguments are separated by NUL bytes: "iperf3\0-c\0127.0.0.1\0" splits into three.
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> argv;
        for (std::size_t start = 0; start < cmdline.size();) {
            std::size_t end = cmdline.find('\0', start);
            if (end == std::string::npos) end = cmdline.size();
            argv.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
        // A kernel thread, or a process already gone, has an empty command line.
        if (argv.empty() || std::filesystem::path(argv[0]).filename() != "iperf3") continue;
        bool client = false, ours = false;
        for (std::size_t i = 0; i + 1 < argv.size(); ++i) {
            if (argv[i] == "-c" && argv[i + 1] == "127.0.0.1") client = true;
            if (argv[i] == "-p" && argv[i + 1] == std::to_string(port)) ours = true;
        }
        if (client && ours) ++count;
    }
    return count;
}

}  // namespace testsupport
