/*
 * Records the events sent through an application handle and builds checksummed NMEA lines. The
 * handle's callback appends to a mutex-guarded list and then wakes wait_for, which counts the
 * matches afresh; all and payloads return copies that can be read without the lock.
 */
#include "fakes/gps_events.hpp"

#include <cstdio>

namespace fakes {

base::AppHandle EventRecorder::handle() {
    base::AppHandle h;
    // The callback keeps a raw pointer to this recorder, which must therefore outlive every copy
    // of the handle.
    h.emit = [this](std::string_view label, std::string_view event, std::string payload) {
        {
            std::lock_guard lock(mutex_);
            events_.push_back({std::string(label), std::string(event), std::move(payload)});
        }
        changed_.notify_all();
    };
    return h;
}

std::vector<SentEvent> EventRecorder::all() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<std::string> EventRecorder::payloads(std::string_view event, std::string_view label) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& e : events_) {
        if (e.event == event && e.label == label) out.push_back(e.payload);
    }
    return out;
}

bool EventRecorder::wait_for(std::string_view event, std::size_t count, std::chrono::seconds limit,
                             std::string_view label) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        std::size_t n = 0;
        for (const auto& e : events_) n += e.event == event && e.label == label;
        return n >= count;
    });
}

std::string nmea_line(std::string_view body) {
    unsigned sum = 0;
    // For the body "AB" this gives 0x41 ^ 0x42 = 0x03, so the line is "$AB*03"; unsigned char
    // keeps the sum within two hex digits.
    for (char c : body) sum ^= static_cast<unsigned char>(c);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", sum);
    return "$" + std::string(body) + "*" + hex + "\r\n";
}

}  // namespace fakes
