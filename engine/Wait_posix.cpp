// The standard library's wait, which sleeps in the system's futex.
#include "Wait.h"

namespace engine {

void WaitWhile(Word& value, std::uint32_t old) { value.wait(old, std::memory_order_acquire); }
void WakeOne(Word& value) { value.notify_one(); }

}  // namespace engine
