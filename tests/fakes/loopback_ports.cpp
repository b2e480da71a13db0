#include "fakes/loopback_ports.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fakes {

namespace {

// A socket bound to 127.0.0.1 at a port the kernel picks; its descriptor and port.
std::pair<int, int> bind_loopback() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    return {fd, ntohs(addr.sin_port)};
}

}  // namespace

int closed_loopback_port() {
    // The descriptor stays open until the process ends; it is never listened on.
    return bind_loopback().second;
}

int released_loopback_port() {
    auto [fd, port] = bind_loopback();
    ::close(fd);
    return port;
}

}  // namespace fakes
