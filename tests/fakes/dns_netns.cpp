/*
 * Runs the current gtest case again in a child process with its own network and mount namespaces,
 * and starts dnsmasq there on port 53. An environment marker separates the two passes: without it,
 * enter_private_netns launches the child and turns its exit status and output into expectations;
 * with it, the same function prepares loopback and the resolver file and lets the test body go on.
 * A DnsServer comes after that step, since it listens on loopback and its readiness probe connects
 * there.
 */
#include "fakes/dns_netns.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace testfakes {
namespace {

constexpr const char* kMarker = "QUILM_TEST_IN_NETNS";

std::string capture(const std::string& command, int& status) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    status = ::pclose(p);
    return out;
}

bool tcp_port_open(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

bool enter_private_netns() {
    if (std::getenv(kMarker)) {
        if (std::system("ip link set lo up") != 0) {
            ADD_FAILURE() << "could not bring loopback up in the namespace";
            return false;
        }
        // Whatever asks the system's resolver in here reaches only our own server.
        std::string conf = "/tmp/quilm-netns-resolv-" + std::to_string(::getpid());
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the file is mounted.
        std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
        if (::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
            ADD_FAILURE() << "could not bind-mount resolv.conf in the namespace";
            return false;
        }
        std::remove(conf.c_str());  // the mount keeps it alive
        return true;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    // /proc/self/exe would name whichever program opens it, so the path uses this process's pid,
    // which stays valid while capture waits for the child.
    std::string command = std::string(kMarker) + "=1 unshare -n -m -- /proc/" + std::to_string(::getpid()) +
                          "/exe --gtest_filter=" + filter + " 2>&1";
    int status = 0;
    std::string output = capture(command, status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "test failed inside its network namespace:\n" << output;
    // gtest exits with 0 even when a filter matches no test, so the summary must also show that
    // one test passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return false;
}

DnsServer::DnsServer(const std::vector<std::string>& records) {
    std::vector<std::string> args = {"dnsmasq",          "-k",           "--conf-file=/dev/null",
                                     "--no-resolv",      "--no-hosts",   "--listen-address=127.0.0.1",
                                     "--bind-interfaces", "--port=53",   "--user=root",
                                     "--pid-file="};
    args.insert(args.end(), records.begin(), records.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "dnsmasq", nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    // Ready once it accepts on its TCP port (bounded: it starts in milliseconds).
    for (int i = 0; i < 200 && !ready_; ++i) {
        // At most 200 tries with 25 ms sleeps, about 5 seconds; after that ready_ stays false.
        if (tcp_port_open(53)) ready_ = true;
        else std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

DnsServer::~DnsServer() {
    // A failed spawn leaves pid_ at -1, and kill with -1 would signal every process this one may
    // signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
}

}  // namespace testfakes
