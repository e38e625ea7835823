#include <bit>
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

// The exact method works in 64-bit integers alone, which every processor has (32-bit x86 has
// no 128-bit type): the quotient's significand by long division 32 bits at a time, and the
// product with 100 in two halves.
constexpr std::uint64_t kTwo63 = std::uint64_t(1) << 63;
constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;

int BitLength(std::uint64_t v) { return static_cast<int>(std::bit_width(v)); }

// A positive number m * 2^-shift with 2^63 <= m < 2^64: a 64-bit significand.
struct Extended {
    std::uint64_t m;
    int shift;
};

// Round to nearest, ties to even: whether `kept`, with `rest` cut off below it, goes up to the
// next value, where `half` is half a unit of the last kept digit.
bool RoundsUp(std::uint64_t rest, std::uint64_t half, std::uint64_t kept) {
    return rest > half || (rest == half && (kept & 1) != 0);
}

// The 64-bit significand `kept` * 2^-shift rounded by what was cut off; a carry out of the top
// bit gives 2^63 with one bit less of shift.
Extended Rounded(std::uint64_t kept, std::uint64_t rest, std::uint64_t half, int shift) {
    if (!RoundsUp(rest, half, kept)) return {kept, shift};
    if (kept == ~std::uint64_t(0)) return {kTwo63, shift - 1};
    return {kept + 1, shift};
}

// floor(a * 2^shift / b) and the remainder, for a quotient below 2^64 and b below 2^32: each
// step brings down up to 32 zero bits, and the remainder before it, below b, shifted by them
// stays below 2^64.
struct Division {
    std::uint64_t quotient, remainder;
};
Division ShiftedDivision(std::uint64_t a, int shift, std::uint64_t b) {
    Division d{a / b, a % b};
    for (; shift > 0; shift -= 32) {
        const int bits = shift < 32 ? shift : 32;
        const std::uint64_t dividend = d.remainder << bits;
        d = {(d.quotient << bits) | (dividend / b), dividend % b};
    }
    return d;
}

// a / b rounded to a 64-bit significand, ties to even; a and b positive, at most 2^31.
Extended Quotient(std::uint64_t a, std::uint64_t b) {
    // a / b lies in (2^(la-lb-1), 2^(la-lb+1)), so this shift puts the quotient in
    // (2^62, 2^64); one more bit when it fell below 2^63.
    int shift = 63 + BitLength(b) - BitLength(a);
    Division d = ShiftedDivision(a, shift, b);
    if (d.quotient < kTwo63) d = ShiftedDivision(a, ++shift, b);
    // Twice the remainder against the divisor: the remainder against half of it.
    return Rounded(d.quotient, d.remainder * 2, b, shift);
}

// x * 100 rounded to a 64-bit significand, ties to even. The product, high * 2^64 + low, is at
// least 50 * 2^64, so the bits of `high` are the `drop` bits cut off below the significand.
Extended TimesHundred(Extended x) {
    const std::uint64_t lowHalf = (x.m & kLow32) * 100u;
    const std::uint64_t highHalf = (x.m >> 32) * 100u + (lowHalf >> 32);
    const std::uint64_t high = highHalf >> 32, low = (highHalf << 32) | (lowHalf & kLow32);
    const int drop = BitLength(high);
    const std::uint64_t mask = (std::uint64_t(1) << drop) - 1;
    return Rounded((high << (64 - drop)) | (low >> drop), low & mask, std::uint64_t(1) << (drop - 1), x.shift - drop);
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
