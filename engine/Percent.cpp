#include <cfenv>
#include <cmath>
#include <limits>

#include "Engine.h"
#include "runtime/SysUtils.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define PROBLAB_X87_CONTROL 1
#endif

namespace engine {
namespace {

using u128 = unsigned __int128;
constexpr u128 kTwo64 = u128(1) << 64;
constexpr std::uint64_t kTwo63 = std::uint64_t(1) << 63;

int BitLength(u128 v) {
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// A positive number m * 2^-shift with 2^63 <= m < 2^64: a 64-bit significand.
struct Extended {
    std::uint64_t m;
    int shift;
};

// Round to nearest, ties to even: whether `kept`, with `rest` cut off below it, goes up to the
// next value, where `half` is half a unit of the last kept digit.
template <class T>
bool RoundsUp(T rest, T half, T kept) {
    return rest > half || (rest == half && (kept & 1) != 0);
}

// The 64-bit significand `kept` * 2^-shift rounded by what was cut off; a carry out of the top
// bit gives 2^63 with one bit less of shift.
Extended Rounded(u128 kept, u128 rest, u128 half, int shift) {
    if (RoundsUp(rest, half, kept)) ++kept;
    if (kept == kTwo64) return {kTwo63, shift - 1};
    return {static_cast<std::uint64_t>(kept), shift};
}

// a / b rounded to a 64-bit significand, ties to even; a and b positive.
Extended Quotient(std::uint64_t a, std::uint64_t b) {
    // a / b lies in (2^(la-lb-1), 2^(la-lb+1)), so this shift puts the quotient in
    // (2^62, 2^64); one more bit when it fell below 2^63.
    int shift = 63 + BitLength(b) - BitLength(a);
    if ((u128(a) << shift) / b < kTwo63) ++shift;
    const u128 num = u128(a) << shift;
    const u128 q = num / b;
    // Twice the remainder against the divisor: the remainder against half of it.
    return Rounded(q, (num % b) * 2, b, shift);
}

// x * 100 rounded to a 64-bit significand, ties to even.
Extended TimesHundred(Extended x) {
    const u128 product = u128(x.m) * 100u;
    const int drop = BitLength(product) - 64;
    return Rounded(product >> drop, product & ((u128(1) << drop) - 1), u128(1) << (drop - 1), x.shift - drop);
}

// To the nearest whole number, ties to even. Every quotient of 32-bit integers times 100 lies
// below 2^38, so the significand always has a fraction part (shift > 0).
std::uint64_t ToWhole(Extended x) {
    if (x.shift > 64) return 0;  // below one half
    if (x.shift == 64) return x.m > kTwo63 ? 1 : 0;
    const std::uint64_t whole = x.m >> x.shift;
    const std::uint64_t rest = x.m & ((std::uint64_t(1) << x.shift) - 1);
    const std::uint64_t half = std::uint64_t(1) << (x.shift - 1);
    return RoundsUp(rest, half, whole) ? whole + 1 : whole;
}

#ifdef PROBLAB_X87_CONTROL
// The x87 unit's precision field. Windows starts its threads at double precision (MinGW sets
// extended only for the main thread), so the field is set here whatever the system.
constexpr std::uint16_t kX87ExtendedPrecision = 0x300;
std::uint16_t X87ControlWord() {
    std::uint16_t word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}
void SetX87ControlWord(std::uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
#endif

void CheckDivisor(std::int32_t hits, std::int32_t trials) {
    if (trials != 0) return;
    if (hits == 0) throw EInvalidOp("Invalid floating point operation");
    throw EZeroDivide("Floating point division by zero");
}

// Values beyond 32 bits (only for hits far above trials) keep their low 32 bits, as an
// integer conversion of the rounded value does.
std::int32_t Low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

}  // namespace

std::int32_t HitPercentExact(std::int32_t hits, std::int32_t trials) {
    CheckDivisor(hits, trials);
    if (hits == 0) return 0;  // 0 over a negative count is a negative zero, shown as 0
    const bool negative = (hits < 0) != (trials < 0);
    const std::uint64_t a = hits < 0 ? 0u - static_cast<std::uint64_t>(std::int64_t(hits)) : std::uint64_t(hits);
    const std::uint64_t b = trials < 0 ? 0u - static_cast<std::uint64_t>(std::int64_t(trials)) : std::uint64_t(trials);
    const auto whole = static_cast<std::int64_t>(ToWhole(TimesHundred(Quotient(a, b))));
    return Low32(negative ? -whole : whole);
}

std::int32_t HitPercentExtended(std::int32_t hits, std::int32_t trials) {
    CheckDivisor(hits, trials);
    // Whatever the caller's floating-point state, compute with round-to-nearest and full
    // precision, and hand back the flags and modes exactly as they were.
    std::fenv_t saved;
    std::feholdexcept(&saved);
    std::fesetround(FE_TONEAREST);
#ifdef PROBLAB_X87_CONTROL
    const std::uint16_t control = X87ControlWord();
    SetX87ControlWord(control | kX87ExtendedPrecision);
#endif
    const long double q = static_cast<long double>(hits) / static_cast<long double>(trials);
    const long double p = q * 100.0L;
    const long long whole = std::llrint(p);
#ifdef PROBLAB_X87_CONTROL
    SetX87ControlWord(control);
#endif
    std::fesetenv(&saved);
    return Low32(whole);
}

std::int32_t HitPercent(std::int32_t hits, std::int32_t trials) {
    if constexpr (HasExtendedDouble())
        return HitPercentExtended(hits, trials);
    else
        return HitPercentExact(hits, trials);
}

}  // namespace engine
