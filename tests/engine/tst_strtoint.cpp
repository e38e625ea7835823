// The parse that every trial field goes through when a run starts.
#include <doctest/doctest.h>

#include "runtime/SysUtils.h"

TEST_CASE("StrToInt accepts a whole decimal or hexadecimal number") {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"7", 7},                          // decimal
        {"007", 7},                        // leading zeros
        {"  12", 12},                      // leading spaces
        {"+10000", 10000},                 // plus
        {"-5", -5},                        // minus
        {"2147483647", 2147483647},        // max
        {"-2147483648", -2147483647 - 1},  // min
        {"$10", 16},                       // dollar hex
        {"0x10", 16},                      // 0x hex
        {"0XfF", 255},                     // 0X hex
        {"x1A", 26},                       // x hex
        {"Xa", 10},                        // X hex
        {" -$10", -16},                    // space, sign, hex
        {"$FFFFFFFF", -1},                 // hex all ones
        {"$80000000", -2147483647 - 1},    // hex high bit
        {"-$80000000", -2147483647 - 1},   // minus hex high bit wraps
        {"-$FFFFFFFF", 1},                 // minus hex all ones
        {"$000000010", 16},                // hex leading zeros
        {"0", 0},                          // zero
        {"-0", 0},                         // minus zero
    };
    for (const Case& c : cases) {
        INFO("text: '", c.text, "'");
        CHECK(StrToInt(c.text) == c.value);
    }
}

TEST_CASE("StrToInt rejects anything else with EConvertError") {
    // clang-format off
    const char* const cases[] = {
        "",                // empty
        "   ",             // spaces only
        "+", "-",          // a sign alone
        "0x", "$",         // a prefix alone
        "12 ",             // trailing space
        "abc",             // letters
        "12ab",            // digits then letters
        "2147483648",      // above max
        "-2147483649",     // below min
        "99999999999999999999",  // far above max
        "$100000000",      // hex above 32 bits
        "+-1",             // two signs
        "- 1",             // sign after space after sign
        "\t1",             // tab before
        "\u00a01",         // non-breaking space
        "\u0663",          // arabic-indic digit
        "\uff11",          // fullwidth digit
        "семь",            // cyrillic
        "1.5",             // decimal point
        "1e3",             // exponent
        "$0x1",            // hex prefix twice
        "0$1",             // 0 then dollar
    };
    // clang-format on
    for (const char* text : cases) {
        INFO("text: '", text, "'");
        try {
            StrToInt(text);
            FAIL_CHECK("accepted");
        } catch (const EConvertError& e) {
            CHECK(e.Message() == "'" + std::string(text) + "' is not a valid integer value");
            CHECK(std::string(e.ClassName()) == "EConvertError");
        }
    }
}
