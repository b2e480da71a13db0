#pragma once
// An NMEA server on 127.0.0.1: it accepts one client at a time and sends it a set of sentences
// over and over (every `period`), plus any one-off lines queued with `say`.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fakes {

class NmeaTalker {
public:
    explicit NmeaTalker(std::vector<std::string> repeated, std::chrono::milliseconds period = std::chrono::milliseconds(500));
    ~NmeaTalker();
    NmeaTalker(const NmeaTalker&) = delete;
    NmeaTalker& operator=(const NmeaTalker&) = delete;

    std::uint16_t port() const { return port_; }
    // Sent once, with the next round.
    void say(std::string line);
    // Replaces the repeated sentences.
    void repeat(std::vector<std::string> lines);
    // Whether a client has connected since the start.
    bool connected() const { return connected_; }

private:
    void run();

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::chrono::milliseconds period_;
    std::mutex mutex_;
    std::vector<std::string> repeated_;
    std::vector<std::string> once_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    std::thread thread_;
};

}  // namespace fakes
