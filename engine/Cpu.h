// What the processor and the system running on it offer the counting kernels, asked of cpuid
// and XCR0. Only x86 (64- and 32-bit) has more than one kernel to choose from.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define PROBLAB_X86 1
#endif

namespace engine {

#ifdef PROBLAB_X86
bool HasAvx();     // and the system saves the ymm registers
bool HasAvx2();    // likewise
bool HasAvx512();  // AVX-512F, and the system saves the zmm registers and the masks
bool HasSse41();
#ifdef __i386__
bool HasSse2();  // a given on x86-64, not on every 32-bit x86
#endif
#endif

}  // namespace engine
