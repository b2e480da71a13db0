#pragma once
// Stand-ins for the GPS tests: an application handle that records the events it is asked to
// send, and NMEA sentences with their checksums.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/app_handle.hpp"

namespace fakes {

struct SentEvent {
    std::string label, event, payload;
};

class EventRecorder {
public:
    base::AppHandle handle();
    std::vector<SentEvent> all() const;
    // Payloads of `event` sent to `label`, in order.
    std::vector<std::string> payloads(std::string_view event, std::string_view label = "main") const;
    // Waits (up to `limit`) until `event` has been sent to `label` at least `count` times.
    bool wait_for(std::string_view event, std::size_t count = 1,
                  std::chrono::seconds limit = std::chrono::seconds(15), std::string_view label = "main") const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<SentEvent> events_;
};

// "$body*HH\r\n" with the XOR checksum of `body`.
std::string nmea_line(std::string_view body);

}  // namespace fakes
