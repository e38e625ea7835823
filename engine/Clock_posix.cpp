// The system's clocks on Linux and the other POSIX systems.
#include <time.h>

#include "Engine.h"

namespace engine {
namespace {

// Nanoseconds of the monotonic clock stand in for the performance counter.
bool ReadSystemCounter(std::uint64_t* count) {
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
    *count = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
    return true;
}
// Milliseconds since the system started, suspended time included, like the tick count.
std::uint32_t SystemTickCount() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

Clock SystemClock() { return Clock{&ReadSystemCounter, &SystemTickCount}; }

}  // namespace engine
