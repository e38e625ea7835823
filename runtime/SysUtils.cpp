#include "SysUtils.h"

// Not inlined, so that the return address is the code that raised the exception.
__attribute__((noinline)) Exception::Exception(std::string message)
    : message_(std::move(message)), addr_(__builtin_return_address(0)) {}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void Reject(std::string_view text) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
}

}  // namespace

std::int32_t StrToInt(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    bool hex = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    if (i == n) Reject(text);  // empty, a sign alone or a prefix alone

    std::uint64_t value = 0;
    if (hex) {
        for (; i < n; ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) Reject(text);
            value = value * 16 + static_cast<unsigned>(d);
            if (value > 0xFFFFFFFFu) Reject(text);
        }
        // The 32 bits are a two's-complement number; a minus sign then negates it, so
        // "-$80000000" wraps back to the lowest value as the field always has.
        std::uint32_t bits = static_cast<std::uint32_t>(value);
        if (negative) bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }

    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') Reject(text);
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > limit) Reject(text);
    }
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value))
                    : static_cast<std::int32_t>(value);
}
