// The system's clocks on Windows.
#include <windows.h>

#include "Engine.h"

namespace engine {
namespace {

bool ReadSystemCounter(std::uint64_t* count) {
    LARGE_INTEGER value;
    // On failure `*count` stays unwritten, and the false makes SeedFromClock take the tick count
    // instead.
    if (!QueryPerformanceCounter(&value)) return false;
    *count = static_cast<std::uint64_t>(value.QuadPart);
    return true;
}
// Wraps to 0 after about 49.7 days of uptime; a seed needs no ordering.
std::uint32_t SystemTickCount() { return GetTickCount(); }

}  // namespace

Clock SystemClock() { return Clock{&ReadSystemCounter, &SystemTickCount}; }

}  // namespace engine
