// Where an exception was raised, as an offset into the module it was raised in.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "SysUtils.h"

std::uintptr_t Exception::ExceptOffset() const {
    // A module's handle is its load address.
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(addr_), &module) &&
        module != nullptr)
        return reinterpret_cast<std::uintptr_t>(addr_) - reinterpret_cast<std::uintptr_t>(module);
    return reinterpret_cast<std::uintptr_t>(addr_);
}
