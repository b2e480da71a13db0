#pragma once
// A real iperf3 server on 127.0.0.1 for the tests, and a count of the iperf3 clients aimed at it.
#include <memory>

#include "base/result.hpp"
#include "support/webdriver.hpp"

namespace testsupport {

class IperfServer {
public:
    // Serves test after test on a free loopback port until the object goes away.
    static Result<std::unique_ptr<IperfServer>> start();
    int port() const { return port_; }

private:
    ChildProcess process_;
    int port_ = 0;
};

// iperf3 client processes of this machine aimed at 127.0.0.1:port (read from /proc).
int iperf3_clients(int port);

}  // namespace testsupport
