#pragma once
// A shorter wait for the app's write lock for one test, so none waits out the real one.
#include <chrono>

#include "db_wait.h"

namespace orvane::testing {

class ScopedBusyWait {
public:
    explicit ScopedBusyWait(std::chrono::milliseconds wait) : saved_(busy_wait()) { set_busy_wait(wait); }
    ~ScopedBusyWait() { set_busy_wait(saved_); }
    ScopedBusyWait(const ScopedBusyWait&) = delete;
    ScopedBusyWait& operator=(const ScopedBusyWait&) = delete;

private:
    std::chrono::milliseconds saved_;
};

}  // namespace orvane::testing
