#pragma once
// A program the test starts to listen on a loopback TCP port that the test names on its command
// line (a driver, an iperf3 or gpsd server). The port is free when chosen, but another socket
// may take it before the program binds it: the program then fails to listen, and is started
// again on another port.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "support/webdriver.hpp"

namespace testsupport {

struct ListeningChild {
    ChildProcess process;
    int port = 0;
};

// Starts `argv(port)` (with `env` added) until the process itself listens on 127.0.0.1:port
// (or [::1]:port), at most a few times; fails when none did within `limit` each.
Result<ListeningChild> start_listening(const std::function<std::vector<std::string>(int port)>& argv,
                                       const std::map<std::string, std::string>& env = {},
                                       std::chrono::milliseconds limit = std::chrono::seconds(30));

// Whether process `pid` holds a socket listening on TCP port `port` (read from /proc).
bool process_listens(int pid, int port);

}  // namespace testsupport
