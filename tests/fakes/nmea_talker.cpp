/*
 * Sends lines to one TCP client at a time from a background thread. The constructor listens before
 * it starts the thread, so port() is usable at once. The loop in run either waits for a client or
 * sends a round built from repeated_ and once_, which repeat and say change under the mutex. The
 * destructor sets stop_ and joins before it closes the listener.
 */
#include "fakes/nmea_talker.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fakes {

NmeaTalker::NmeaTalker(std::vector<std::string> repeated, std::chrono::milliseconds period)
    : period_(period), repeated_(std::move(repeated)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 4) != 0) {
        throw std::runtime_error("the NMEA talker could not listen");
    }
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

NmeaTalker::~NmeaTalker() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void NmeaTalker::say(std::string line) {
    std::lock_guard lock(mutex_);
    once_.push_back(std::move(line));
}

void NmeaTalker::repeat(std::vector<std::string> lines) {
    std::lock_guard lock(mutex_);
    repeated_ = std::move(lines);
}

void NmeaTalker::run() {
    int client = -1;
    while (!stop_) {
        if (client < 0) {
            pollfd p{listener_, POLLIN, 0};
            // The 100 ms limit lets the loop notice stop_ while no client is there.
            if (::poll(&p, 1, 100) != 1) continue;
            client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) connected_ = true;
            continue;
        }
        std::string round;
        {
            std::lock_guard lock(mutex_);
            for (const auto& line : repeated_) round += line;
            for (const auto& line : once_) round += line;
            // This point is reached only with a client accepted, so lines queued earlier wait for
            // its first round.
            once_.clear();
        }
        // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
        // SIGPIPE, which would end the process.
        if (!round.empty() && ::send(client, round.data(), round.size(), MSG_NOSIGNAL) < 0) {
            // The reader went away: wait for the next one.
            ::close(client);
            client = -1;
            continue;
        }
        // Short steps let stop_ cut the wait; a period of 120 ms takes three steps, about 150 ms.
        for (auto waited = std::chrono::milliseconds(0); waited < period_ && !stop_; waited += std::chrono::milliseconds(50)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (client >= 0) ::close(client);
}

}  // namespace fakes
