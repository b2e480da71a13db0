#include "support/iperf_server.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fakes/device_server.hpp"

namespace testsupport {

namespace {

// Whether something listens on 127.0.0.1:port, read from the kernel's table: a probing
// connection would count as a test for iperf3.
bool listening(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (local == wanted && state == "0A") return true;
    }
    return false;
}

}  // namespace

Result<std::unique_ptr<IperfServer>> IperfServer::start() {
    auto server = std::make_unique<IperfServer>();
    server->port_ = fakes::closed_loopback_port();
    // Its reports would fill the test's log.
    auto process = ChildProcess::start(
        {"sh", "-c", "exec iperf3 -s -B 127.0.0.1 -p " + std::to_string(server->port_) + " >/dev/null 2>&1"});
    if (!process) return fail(process.error());
    server->process_ = std::move(*process);
    for (int waited = 0; !listening(server->port_); waited += 50) {
        if (waited > 20000) return fail("iperf3 server did not start listening");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return server;
}

int iperf3_clients(int port) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> argv;
        for (std::size_t start = 0; start < cmdline.size();) {
            std::size_t end = cmdline.find('\0', start);
            if (end == std::string::npos) end = cmdline.size();
            argv.push_back(cmdline.substr(start, end - start));
            start = end + 1;
        }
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
