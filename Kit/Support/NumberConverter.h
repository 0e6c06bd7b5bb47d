#pragma once

#include "WString.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kit {

// Strict conversions between numbers and their decimal text. Text may have blanks around the
// number and a sign; nothing else. The (text, length) forms read at most length bytes and need
// no terminator. With throwOnError, text that is not a number throws ErrorException 22018 and a
// number outside the type throws 22003; without it, the first gives 0 and the second the
// nearest limit of the type.
class NumberConverter {
public:
    static int8_t ConvertStringToInt8(const char* text, size_t length, bool throwOnError);
    static int16_t ConvertStringToInt16(const char* text, size_t length, bool throwOnError);
    static int32_t ConvertStringToInt32(const char* text, size_t length, bool throwOnError);
    static int64_t ConvertStringToInt64(const char* text, size_t length, bool throwOnError);
    static uint8_t ConvertStringToUInt8(const char* text, size_t length, bool throwOnError);
    static uint16_t ConvertStringToUInt16(const char* text, size_t length, bool throwOnError);
    static uint32_t ConvertStringToUInt32(const char* text, size_t length, bool throwOnError);
    static uint64_t ConvertStringToUInt64(const char* text, size_t length, bool throwOnError);
    // Decimal or exponent notation, "Infinity", "-Infinity" and "NaN" (any case); independent
    // of the C locale.
    static double ConvertStringToDouble(const char* text, size_t length, bool throwOnError);

    static int8_t ConvertStringToInt8(const std::string& text, bool throwOnError);
    static int16_t ConvertStringToInt16(const std::string& text, bool throwOnError);
    static int32_t ConvertStringToInt32(const std::string& text, bool throwOnError);
    static int64_t ConvertStringToInt64(const std::string& text, bool throwOnError);
    static uint8_t ConvertStringToUInt8(const std::string& text, bool throwOnError);
    static uint16_t ConvertStringToUInt16(const std::string& text, bool throwOnError);
    static uint32_t ConvertStringToUInt32(const std::string& text, bool throwOnError);
    static uint64_t ConvertStringToUInt64(const std::string& text, bool throwOnError);
    static double ConvertStringToDouble(const std::string& text, bool throwOnError);

    static int32_t ConvertWStringToInt32(const WString& text, bool throwOnError);
    static int64_t ConvertWStringToInt64(const WString& text, bool throwOnError);
    static uint32_t ConvertWStringToUInt32(const WString& text, bool throwOnError);
    static uint64_t ConvertWStringToUInt64(const WString& text, bool throwOnError);

    // Decimal digits of the magnitude (1 for 0).
    static uint32_t GetNumberOfDigits(int64_t value);
    static uint32_t GetNumberOfDigits(uint64_t value);

    // Writes the decimal text and a NUL into buffer; returns the text's length. Throws
    // ErrorException (HY090) when capacity cannot hold text and NUL.
    static size_t ConvertToString(int64_t value, char* buffer, size_t capacity);
    static size_t ConvertToString(uint64_t value, char* buffer, size_t capacity);
    // Shortest text that reads back as the same value; "Infinity", "-Infinity" or "NaN".
    static size_t ConvertDouble32ToCharArray(float value, char* buffer, size_t capacity);
    static size_t ConvertDouble64ToCharArray(double value, char* buffer, size_t capacity);

    static WString ConvertInt32ToWString(int32_t value);
    static WString ConvertInt64ToWString(int64_t value);
    static WString ConvertUInt32ToWString(uint32_t value);
    static WString ConvertUInt64ToWString(uint64_t value);
    static WString ConvertDouble64ToWString(double value);
};

} // namespace Kit
