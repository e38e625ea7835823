// The runtime that the engine and the windows share: the exception kinds the program
// reports and the integer parse of the trial fields. Plain C++, no Qt, so the engine can use it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Exception {
public:
    explicit Exception(std::string message);
    virtual ~Exception() = default;

    // UTF-8, exactly as it is shown to the user.
    const std::string& Message() const { return message_; }
    virtual const char* ClassName() const { return "Exception"; }
    // Code address that raised the exception; the start-up failure box prints its offset
    // from the program's load address.
    const void* ExceptAddr() const { return addr_; }
    std::uintptr_t ExceptOffset() const;

private:
    std::string message_;
    const void* addr_;
};

#define PROBLAB_EXCEPTION_CLASS(Name)                            \
    class Name : public Exception {                              \
    public:                                                      \
        using Exception::Exception;                              \
        const char* ClassName() const override { return #Name; } \
    }

PROBLAB_EXCEPTION_CLASS(EConvertError);
PROBLAB_EXCEPTION_CLASS(EInvalidOp);
PROBLAB_EXCEPTION_CLASS(EZeroDivide);
PROBLAB_EXCEPTION_CLASS(EMCIDeviceError);
PROBLAB_EXCEPTION_CLASS(EAbort);

#undef PROBLAB_EXCEPTION_CLASS

// Reads a whole field text as a signed 32-bit integer: leading spaces, an optional sign, then
// decimal digits or a hexadecimal number after "$", "x", "X", "0x" or "0X", and nothing after.
// Anything else throws EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);
