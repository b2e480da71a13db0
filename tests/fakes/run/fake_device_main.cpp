// A stand-in dish and router on 127.0.0.1 for trying the program by hand.
//   quilm_fake_device [--dish-port N] [--router-port M]
// Prints both addresses and serves until interrupted (Ctrl-C).
#include <charconv>
#include <csignal>
#include <cstdio>
#include <string_view>
#include <unistd.h>

#include "fakes/device_server.hpp"

namespace {

// A signal handler may write this type, and volatile makes the loop in main read it again on each
// pass.
volatile std::sig_atomic_t stop_requested = 0;

int port_argument(std::string_view text) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "80x" stops at the x and gives -1, as do an empty text and
    // 70000, while 0 is accepted.
    if (ec != std::errc() || ptr != text.data() + text.size() || value < 0 || value > 65535) return -1;
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    int dish_port = 0;
    int router_port = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string_view flag = argv[i];
        int value = port_argument(argv[i + 1]);
        if (value < 0 || (flag != "--dish-port" && flag != "--router-port")) {
            std::fprintf(stderr, "usage: %s [--dish-port N] [--router-port M]\n", argv[0]);
            return 2;
        }
        (flag == "--dish-port" ? dish_port : router_port) = value;
    }
    fakes::DeviceServer dish(fakes::FakeDevice::dish, fakes::ReflectionMode::with_dependencies, dish_port);
    fakes::DeviceServer router(fakes::FakeDevice::router, fakes::ReflectionMode::with_dependencies, router_port);
    std::printf("dish   %s\nrouter %s\n", dish.url().c_str(), router.url().c_str());
    // Output to a pipe or file is buffered, so without the flush the addresses could stay unseen
    // while the program waits.
    std::fflush(stdout);
    // The handlers only set the flag; pause returns once one has run, the loop ends, and both
    // servers are destroyed on the normal return.
    std::signal(SIGINT, [](int) { stop_requested = 1; });
    std::signal(SIGTERM, [](int) { stop_requested = 1; });
    while (!stop_requested) pause();
    return 0;
}
