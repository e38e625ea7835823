// Where an exception was raised, as an offset into the object it was raised in.
#include <dlfcn.h>

#include "SysUtils.h"

std::uintptr_t Exception::ExceptOffset() const {
    Dl_info info{};
    if (dladdr(addr_, &info) != 0 && info.dli_fbase != nullptr)
        return reinterpret_cast<std::uintptr_t>(addr_) - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    return reinterpret_cast<std::uintptr_t>(addr_);
}
