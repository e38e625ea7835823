// MinGW's libstdc++ 12 has no wait of Windows behind std::atomic's wait and notify but a table
// of its own, with which the count under Wine never returned; Windows has the operation itself
// (Windows 8 and later).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "Wait.h"

namespace engine {

static_assert(sizeof(Word) == sizeof(std::uint32_t));

void WaitWhile(Word& value, std::uint32_t old) {
    while (value.load(std::memory_order_acquire) == old) WaitOnAddress(&value, &old, sizeof old, INFINITE);
}
void WakeOne(Word& value) { WakeByAddressSingle(&value); }

}  // namespace engine
