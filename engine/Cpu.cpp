#include "Cpu.h"

#ifdef PROBLAB_X86
#include <cpuid.h>

#include <cstdint>

namespace engine {
namespace {

// Whether the system saves the registers of `state` (bits of XCR0) when it switches threads:
// a processor can have AVX-512 under a system that keeps only the ymm registers.
bool SystemSaves(std::uint32_t state) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return false;
    std::uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & state) == state;
}
constexpr std::uint32_t kYmmState = 0x06;  // xmm, upper ymm
constexpr std::uint32_t kZmmState = 0xE6;  // and the masks, upper zmm 0-15, zmm 16-31

}  // namespace

bool HasAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") && SystemSaves(kYmmState);
}
bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && SystemSaves(kZmmState);
}
bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && SystemSaves(kYmmState);
}
bool HasSse41() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
}
#ifdef __i386__
bool HasSse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
#endif

}  // namespace engine
#endif
