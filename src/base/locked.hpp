#pragma once
// One value behind its own reader-writer lock, copied in and out whole or reached through a
// function while the lock is held.
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace base {

template <class T>
class Locked {
public:
    T get() const {
        std::shared_lock lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::unique_lock lock(mutex_);
        value_ = std::move(value);
    }
    template <class F>
    auto read(F&& f) const {
        std::shared_lock lock(mutex_);
        return f(value_);
    }
    template <class F>
    auto write(F&& f) {
        std::unique_lock lock(mutex_);
        return f(value_);
    }

private:
    mutable std::shared_mutex mutex_;
    T value_{};
};

}  // namespace base
