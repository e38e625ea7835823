// Sleeping until another thread changes a value, for the count's pool (Wait_posix.cpp,
// Wait_win.cpp).
#pragma once

#include <atomic>
#include <cstdint>

namespace engine {

using Word = std::atomic<std::uint32_t>;
// Returns once `value` no longer holds `old`.
void WaitWhile(Word& value, std::uint32_t old);
// Wakes one thread waiting on `value`.
void WakeOne(Word& value);

}  // namespace engine
