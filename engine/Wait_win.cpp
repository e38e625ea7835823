// MinGW's libstdc++ 12 has no wait of Windows behind std::atomic's wait and notify but a table
// of its own, with which the count under Wine never returned; so the pool waits with Windows'
// own calls. WaitOnAddress sleeps on the word itself, but only Windows 8 and later have it: it
// is looked up when the pool first waits, so that the program imports nothing Windows 7 lacks,
// and where it is missing a thread sleeps on a condition variable (Windows Vista and later)
// instead. PROBLAB_COUNT_WAIT=condition takes the condition variable wherever, so that the
// tests run the count with it on a system that has WaitOnAddress.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "Wait.h"

namespace engine {
namespace {

static_assert(sizeof(Word) == sizeof(std::uint32_t));

// As synchapi.h declares them for Windows 8 and later, which a build for Windows 7 does not see.
using WaitOnAddressCall = BOOL(WINAPI*)(volatile VOID* address, PVOID compare, SIZE_T size, DWORD milliseconds);
using WakeByAddressCall = VOID(WINAPI*)(PVOID address);

struct AddressWait {
    WaitOnAddressCall wait = nullptr;
    WakeByAddressCall wake = nullptr;
};

template <typename Call>
Call Lookup(HMODULE module, const char* name) {
    // Through the one function pointer type a cast between function types keeps quiet about.
    return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// kernelbase.dll is in every process from Windows 7 on and has the two calls from Windows 8
// on. Asking the module that is already loaded loads nothing: no DLL of that name from the
// program's folder or the current one can stand in for it.
AddressWait FindAddressWait() {
    if (const char* named = std::getenv("PROBLAB_COUNT_WAIT"); named != nullptr && std::strcmp(named, "condition") == 0)
        return {};
    const HMODULE kernelBase = GetModuleHandleW(L"kernelbase.dll");
    if (kernelBase == nullptr) return {};
    const AddressWait found{Lookup<WaitOnAddressCall>(kernelBase, "WaitOnAddress"),
                            Lookup<WakeByAddressCall>(kernelBase, "WakeByAddressSingle")};
    return found.wait != nullptr && found.wake != nullptr ? found : AddressWait{};
}

const AddressWait& Address() {
    static const AddressWait found = FindAddressWait();
    return found;
}

// Without WaitOnAddress: a table of condition variables, each with its lock, one picked by the
// word's address. A waiter looks at the word holding the lock and sleeps releasing it, and a
// wake takes the lock after the word has changed, so no wake falls between the look and the
// sleep. The pool's wake words lie side by side, the first 64 each in an entry of its own; words
// that share an entry all wake, look and sleep again.
struct alignas(64) Sleepers {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;
};
Sleepers g_sleepers[64];

Sleepers& SleepersOf(const Word& value) {
    return g_sleepers[reinterpret_cast<std::uintptr_t>(&value) / sizeof(Word) % std::size(g_sleepers)];
}

}  // namespace

void WaitWhile(Word& value, std::uint32_t old) {
    if (const AddressWait& address = Address(); address.wait != nullptr) {
        while (value.load(std::memory_order_acquire) == old) address.wait(&value, &old, sizeof old, INFINITE);
        return;
    }
    Sleepers& sleepers = SleepersOf(value);
    AcquireSRWLockExclusive(&sleepers.lock);
    while (value.load(std::memory_order_acquire) == old)
        SleepConditionVariableSRW(&sleepers.changed, &sleepers.lock, INFINITE, 0);
    ReleaseSRWLockExclusive(&sleepers.lock);
}

void WakeOne(Word& value) {
    if (const AddressWait& address = Address(); address.wake != nullptr) {
        address.wake(&value);
        return;
    }
    Sleepers& sleepers = SleepersOf(value);
    AcquireSRWLockExclusive(&sleepers.lock);
    ReleaseSRWLockExclusive(&sleepers.lock);
    WakeAllConditionVariable(&sleepers.changed);
}

}  // namespace engine
