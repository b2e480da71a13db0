#pragma once
// Running a test inside a network namespace of its own, and a DNS server for it.
//
// Port 53 is fixed and the machine's resolver must never be asked, so DNS tests (and tests
// that need loopback to behave differently, such as ignoring echo requests) run the current
// test again in a child process under `unshare -n -m`: fresh loopback, private mounts.
#include <string>
#include <vector>

#include <sys/types.h>

namespace testfakes {

// In the parent: runs the current test again inside a new namespace, records a failure if it
// fails there, and answers false (the caller returns). In the child: brings loopback up,
// points /etc/resolv.conf at 127.0.0.1 and answers true (the caller runs the test body).
bool enter_private_netns();

// dnsmasq on 127.0.0.1:53 answering only the given records (dnsmasq option texts such as
// "--host-record=web.test,10.1.2.3"). Only inside enter_private_netns().
class DnsServer {
public:
    explicit DnsServer(const std::vector<std::string>& records);
    ~DnsServer();
    DnsServer(const DnsServer&) = delete;
    DnsServer& operator=(const DnsServer&) = delete;
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

}  // namespace testfakes

// Use as the first line of a test body that must run in its own network namespace.
#define QUILM_IN_PRIVATE_NETNS()                   \
    do {                                           \
        if (!::testfakes::enter_private_netns()) return; \
    } while (0)
