/*
 * Starts a program on a released loopback port and waits until that very process is listening
 * there. Listening is proved through /proc: the socket tables give the inodes listening on the
 * port, and one of them must appear among the process's open descriptors. Another program that
 * took the port first therefore does not count as success.
 */
#include "support/listening_child.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "fakes/loopback_ports.hpp"

namespace testsupport {

namespace {

// Inodes of the sockets listening on TCP `port`, from one of /proc/net/tcp and tcp6.
void listening_inodes(const char* table, int port, std::set<std::string>& inodes) {
    std::ifstream in(table);
    std::string line;
    char wanted[8];
    // The tables print ports as four hex digits, so 5201 is looked for as ":1451". The buffer just
    // fits a port up to 65535 with its colon and final NUL.
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    std::getline(in, line);  // the heading
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        // State 0A is TCP listen; connections established on the same port are passed over.
        if (state == "0A" && local.ends_with(wanted)) inodes.insert(inode);
    }
}

}  // namespace

bool process_listens(int pid, int port) {
    std::set<std::string> inodes;
    listening_inodes("/proc/net/tcp", port, inodes);
    listening_inodes("/proc/net/tcp6", port, inodes);
    if (inodes.empty()) return false;
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code link_error;
        const std::string target = std::filesystem::read_symlink(fd.path(), link_error).string();
        // A socket's link reads "socket:[12345]": of its 14 characters, substr(8, 5) leaves the
        // inode "12345".
        if (!link_error && target.starts_with("socket:[") &&
            inodes.contains(target.substr(8, target.size() - 9)))
            return true;
    }
    return false;
}

Result<ListeningChild> start_listening(const std::function<std::vector<std::string>(int port)>& argv,
                                       const std::map<std::string, std::string>& env,
                                       std::chrono::milliseconds limit) {
    std::string ended;
    // Only a program that ends early gets another port. One that cannot be started, or that runs
    // past the limit without listening, fails the call at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        ListeningChild child;
        child.port = fakes::released_loopback_port();
        const auto args = argv(child.port);
        auto started = ChildProcess::start(args, env);
        if (!started) return fail(started.error());
        child.process = std::move(*started);
        for (const auto until = std::chrono::steady_clock::now() + limit;;) {
            if (process_listens(child.process.pid(), child.port)) return child;
            // Ended without listening: most likely another socket had taken the port.
            if (auto status = child.process.wait_exit(std::chrono::milliseconds(20))) {
                ended = args[0] + " ended with status " + std::to_string(*status) + " on port " +
                        std::to_string(child.port);
                break;
            }
            if (std::chrono::steady_clock::now() > until)
                return fail(args[0] + " did not listen on port " + std::to_string(child.port));
        }
    }
    return fail(ended + ", five times");
}

}  // namespace testsupport
