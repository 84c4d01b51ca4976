#pragma once
// How long a database read waits out the app's write lock before it gives up with "database
// is locked": 5 seconds. A setting rather than a constant so tests can shorten it and never
// wait out the real one.
#include <chrono>

namespace orvane {

inline constexpr std::chrono::milliseconds kDefaultBusyWait{5000};

std::chrono::milliseconds busy_wait();
// Applies to databases opened afterwards.
void set_busy_wait(std::chrono::milliseconds wait);

}  // namespace orvane
