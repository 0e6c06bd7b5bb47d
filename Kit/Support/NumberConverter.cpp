/*
 * Converts between numbers and text without depending on the locale. The public parsing methods
 * are thin fronts for ParseInteger and ParseDouble, which trim blanks, take one sign and then
 * either throw or return a substitute value, as throwOnError says. The formatting methods write to
 * a local buffer first; those with a caller's buffer then pass through CopyOut, which checks the
 * capacity and adds the terminator.
 */
#include "NumberConverter.h"

#include "ErrorException.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <strings.h>

namespace Kit {
namespace {

// A fixed set instead of isspace, which depends on the locale and is undefined for negative char
// values.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text without surrounding blanks, as [begin, end).
void TrimBlanks(const char*& begin, const char*& end)
{
    while (begin < end && IsBlank(*begin)) {
        ++begin;
    }
    // Stopping at begin makes a text of blanks alone come out as an empty range.
    while (end > begin && IsBlank(end[-1])) {
        --end;
    }
}

// A null text becomes an empty parameter, so the error path can be given the caller's pointer
// unchecked.
WString TextParam(const char* text, size_t length)
{
    return WString::FromBytesReplacing(text ? text : "", text ? length : 0, ENC_UTF8);
}

// Callers pass the original text, not the trimmed range, so the message shows it with its blanks
// and sign.
[[noreturn]] void ThrowNotANumber(const char* text, size_t length)
{
    throw ErrorException(DIAG_INVALID_CHAR_VAL_FOR_CAST, ErrorException::KIT_COMPONENT, "InvalidCharValForCast",
                         {TextParam(text, length)});
}

[[noreturn]] void ThrowOutOfRange(const char* text, size_t length)
{
    throw ErrorException(DIAG_NUMERIC_VAL_OUT_OF_RANGE, ErrorException::KIT_COMPONENT, "NumericValOutOfRange",
                         {TextParam(text, length)});
}

// Parses an optionally signed decimal integer that must fill the whole trimmed text. Without
// throwing, malformed text gives 0, which the caller cannot tell from a real zero, and an
// out-of-range value gives the nearest limit of T: for int8_t, " +7 " gives 7, "300" gives 127,
// "-300" gives -128 and "12.5" gives 0.
template <typename T> T ParseInteger(const char* text, size_t length, bool throwOnError)
{
    // A null text is read as an empty one, whatever length says.
    const char* begin = text ? text : "";
    const char* end = begin + (text ? length : 0);
    TrimBlanks(begin, end);
    bool negative = (begin < end && *begin == '-');
    if (begin < end && (*begin == '+' || *begin == '-')) {
        ++begin;
    }
    // Reached for empty text, blanks alone and a sign with no digits.
    if (begin == end) {
        if (throwOnError) {
            ThrowNotANumber(text, length);
        }
        return 0;
    }
    // Accumulate the magnitude, which may exceed T by one for the most negative value.
    uint64_t magnitude = 0;
    bool overflow = false;
    // The loop goes on after an overflow so that a later bad character still makes the text
    // malformed and not out of range.
    for (const char* p = begin; p < end; ++p) {
        if (*p < '0' || *p > '9') {
            if (throwOnError) {
                ThrowNotANumber(text, length);
            }
            return 0;
        }
        const auto digit = static_cast<uint64_t>(*p - '0');
        // Past 64 bits the value is out of range whatever follows; the magnitude stops growing.
        uint64_t next;
        // The builtins return true when the result does not fit in 64 bits; next is copied to
        // magnitude only when both steps succeed.
        if (overflow || __builtin_mul_overflow(magnitude, 10u, &next) || __builtin_add_overflow(next, digit, &next)) {
            overflow = true;
        } else {
            magnitude = next;
        }
    }
    const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<T>::max());
    // For int8_t this is 127 + 1 = 128, so "-128" passes and "-129" does not. For unsigned types
    // it is 0, so "-0" is accepted and "-1" is out of range.
    const uint64_t maxNegative =
        std::numeric_limits<T>::is_signed ? maxPositive + 1 : 0;
    if (negative && (overflow || magnitude > maxNegative)) {
        if (throwOnError) {
            ThrowOutOfRange(text, length);
        }
        // For unsigned types the minimum is 0, so a negative number becomes 0 here.
        return std::numeric_limits<T>::min();
    }
    if (!negative && (overflow || magnitude > maxPositive)) {
        if (throwOnError) {
            ThrowOutOfRange(text, length);
        }
        return std::numeric_limits<T>::max();
    }
    if (negative) {
        // Two's complement negation of the magnitude, valid for the most negative value too.
        return static_cast<T>(static_cast<int64_t>(0 - magnitude));
    }
    return static_cast<T>(magnitude);
}

// Comparing the lengths first keeps a mere prefix such as "infin" from matching and keeps
// strncasecmp within the range, which has no terminator.
bool EqualsNoCase(const char* begin, const char* end, const char* word)
{
    size_t length = static_cast<size_t>(end - begin);
    return length == std::strlen(word) && strncasecmp(begin, word, length) == 0;
}

// Parses a decimal or scientific number, or the words infinity, inf and nan in either case, with
// blanks and one sign around the lot. Malformed text throws or gives 0, as in ParseInteger.
double ParseDouble(const char* text, size_t length, bool throwOnError)
{
    const char* begin = text ? text : "";
    const char* end = begin + (text ? length : 0);
    TrimBlanks(begin, end);
    bool negative = (begin < end && *begin == '-');
    // std::from_chars does not accept a leading "+", so the sign is taken off here and applied at
    // the end.
    if (begin < end && (*begin == '+' || *begin == '-')) {
        ++begin;
    }
    double value = 0;
    if (EqualsNoCase(begin, end, "infinity") || EqualsNoCase(begin, end, "inf")) {
        value = std::numeric_limits<double>::infinity();
    } else if (EqualsNoCase(begin, end, "nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (begin == end || *begin == '-' || *begin == '+') {
        if (throwOnError) {
            ThrowNotANumber(text, length);
        }
        return 0;
    } else {
        std::from_chars_result result = std::from_chars(begin, end, value);
        // Tested before the range error so that trailing characters, as in "12abc", make the text
        // malformed whatever the size of the number before them.
        if (result.ec == std::errc::invalid_argument || result.ptr != end) {
            if (throwOnError) {
                ThrowNotANumber(text, length);
            }
            return 0;
        }
        if (result.ec == std::errc::result_out_of_range) {
            if (throwOnError) {
                ThrowOutOfRange(text, length);
            }
            value = std::numeric_limits<double>::max();
        }
    }
    // Negating last also covers the words and zero: "-inf" gives negative infinity and "-0" gives
    // negative zero.
    return negative ? -value : value;
}

// Needs room for the text and its terminator: 3 characters want a capacity of at least 4. The
// result excludes the terminator. On a null or short buffer nothing is written and the exception's
// parameter is the size needed; that number is formatted by a method that does not come back
// through CopyOut.
size_t CopyOut(const char* text, size_t length, char* buffer, size_t capacity)
{
    if (buffer == nullptr || capacity < length + 1) {
        throw ErrorException(DIAG_INVALID_STR_OR_BUF_LENGTH, ErrorException::KIT_COMPONENT, "BufferTooSmall",
                             {NumberConverter::ConvertUInt64ToWString(length + 1)});
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

// Writes the shortest text that reads back as the same value of type T. NaN and the infinities are
// handled first so that their spelling is fixed here; ParseDouble accepts these spellings.
template <typename T> size_t FormatFloating(T value, char* buffer, size_t capacity)
{
    if (std::isnan(value)) {
        return CopyOut("NaN", 3, buffer, capacity);
    }
    if (std::isinf(value)) {
        return value < 0 ? CopyOut("-Infinity", 9, buffer, capacity) : CopyOut("Infinity", 8, buffer, capacity);
    }
    // Ample for the shortest form, which takes at most 24 characters for a double, so the to_chars
    // error code is not examined.
    char text[64];
    std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return CopyOut(text, static_cast<size_t>(result.ptr - text), buffer, capacity);
}

// A 64-bit integer takes at most 20 characters, sign included, so the buffer cannot run out. The
// characters have no terminator, hence the string built from a range.
template <typename T> WString IntegerToWString(T value)
{
    char text[32];
    std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return WString(std::string(text, result.ptr));
}

} // namespace

// The pointer forms read at most length bytes, so the text needs no terminator.
int8_t NumberConverter::ConvertStringToInt8(const char* text, size_t length, bool throwOnError)
{
    return ParseInteger<int8_t>(text, length, throwOnError);
}

int16_t NumberConverter::ConvertStringToInt16(const char* text, size_t length, bool throwOnError)
{
    return ParseInteger<int16_t>(text, length, throwOnError);
}

int32_t NumberConverter::ConvertStringToInt32(const char* text, size_t length, bool throwOnError)
{
    return ParseInteger<int32_t>(text, length, throwOnError);
}

int64_t NumberConverter::ConvertStringToInt64(const char* text, size_t length, bool throwOnError)
{
    return ParseInteger<int64_t>(text, length, throwOnError);
}

// The unsigned forms accept a sign too, but with "-" only zero is in range.
uint8_t NumberConverter::ConvertStringToUInt8(const char* text, size_t length, bool throwOnError)
{
    return ParseInteger<uint8_t>(text, length, throwOnError);
}

uint16_t NumberConverter::ConvertStringToUInt16(const char* text, size_t length, bool throwOnError)
{
    return ParseInteger<uint16_t>(text, length, throwOnError);
}

uint32_t NumberConverter::ConvertStringToUInt32(const char* text, size_t length, bool throwOnError)
{
    return ParseInteger<uint32_t>(text, length, throwOnError);
}

uint64_t NumberConverter::ConvertStringToUInt64(const char* text, size_t length, bool throwOnError)
{
    return ParseInteger<uint64_t>(text, length, throwOnError);
}

double NumberConverter::ConvertStringToDouble(const char* text, size_t length, bool throwOnError)
{
    return ParseDouble(text, length, throwOnError);
}

// The string forms pass the full size, so an embedded null character is parsed like the rest and
// makes the text malformed.
int8_t NumberConverter::ConvertStringToInt8(const std::string& text, bool throwOnError)
{
    return ParseInteger<int8_t>(text.data(), text.size(), throwOnError);
}

int16_t NumberConverter::ConvertStringToInt16(const std::string& text, bool throwOnError)
{
    return ParseInteger<int16_t>(text.data(), text.size(), throwOnError);
}

int32_t NumberConverter::ConvertStringToInt32(const std::string& text, bool throwOnError)
{
    return ParseInteger<int32_t>(text.data(), text.size(), throwOnError);
}

int64_t NumberConverter::ConvertStringToInt64(const std::string& text, bool throwOnError)
{
    return ParseInteger<int64_t>(text.data(), text.size(), throwOnError);
}

uint8_t NumberConverter::ConvertStringToUInt8(const std::string& text, bool throwOnError)
{
    return ParseInteger<uint8_t>(text.data(), text.size(), throwOnError);
}

uint16_t NumberConverter::ConvertStringToUInt16(const std::string& text, bool throwOnError)
{
    return ParseInteger<uint16_t>(text.data(), text.size(), throwOnError);
}

uint32_t NumberConverter::ConvertStringToUInt32(const std::string& text, bool throwOnError)
{
    return ParseInteger<uint32_t>(text.data(), text.size(), throwOnError);
}

uint64_t NumberConverter::ConvertStringToUInt64(const std::string& text, bool throwOnError)
{
    return ParseInteger<uint64_t>(text.data(), text.size(), throwOnError);
}

double NumberConverter::ConvertStringToDouble(const std::string& text, bool throwOnError)
{
    return ParseDouble(text.data(), text.size(), throwOnError);
}

// The wide forms parse the UTF-8 text. Digits outside ASCII become bytes beyond '0' to '9' and are
// refused as malformed.
int32_t NumberConverter::ConvertWStringToInt32(const WString& text, bool throwOnError)
{
    return ConvertStringToInt32(text.GetAsUTF8(), throwOnError);
}

int64_t NumberConverter::ConvertWStringToInt64(const WString& text, bool throwOnError)
{
    return ConvertStringToInt64(text.GetAsUTF8(), throwOnError);
}

uint32_t NumberConverter::ConvertWStringToUInt32(const WString& text, bool throwOnError)
{
    return ConvertStringToUInt32(text.GetAsUTF8(), throwOnError);
}

uint64_t NumberConverter::ConvertWStringToUInt64(const WString& text, bool throwOnError)
{
    return ConvertStringToUInt64(text.GetAsUTF8(), throwOnError);
}

// Counts the digits of the magnitude, without the sign: -120 gives 3.
uint32_t NumberConverter::GetNumberOfDigits(int64_t value)
{
    // Negating as unsigned is defined for the most negative value too, whose magnitude
    // 9223372036854775808 does not fit in int64_t.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return GetNumberOfDigits(magnitude);
}

// Starts at 1 so that 0 counts as one digit; 1234 is divided three times and gives 4.
uint32_t NumberConverter::GetNumberOfDigits(uint64_t value)
{
    uint32_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

// Returns the length without the terminator and throws when the buffer is null or too small.
size_t NumberConverter::ConvertToString(int64_t value, char* buffer, size_t capacity)
{
    char text[32];
    std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return CopyOut(text, static_cast<size_t>(result.ptr - text), buffer, capacity);
}

size_t NumberConverter::ConvertToString(uint64_t value, char* buffer, size_t capacity)
{
    char text[32];
    std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
    return CopyOut(text, static_cast<size_t>(result.ptr - text), buffer, capacity);
}

// Formats as float without widening: 0.1f gives "0.1", where the same value as a double would give
// "0.10000000149011612".
size_t NumberConverter::ConvertDouble32ToCharArray(float value, char* buffer, size_t capacity)
{
    return FormatFloating(value, buffer, capacity);
}

size_t NumberConverter::ConvertDouble64ToCharArray(double value, char* buffer, size_t capacity)
{
    return FormatFloating(value, buffer, capacity);
}

WString NumberConverter::ConvertInt32ToWString(int32_t value)
{
    return IntegerToWString(value);
}

WString NumberConverter::ConvertInt64ToWString(int64_t value)
{
    return IntegerToWString(value);
}

WString NumberConverter::ConvertUInt32ToWString(uint32_t value)
{
    return IntegerToWString(value);
}

WString NumberConverter::ConvertUInt64ToWString(uint64_t value)
{
    return IntegerToWString(value);
}

// The local buffer holds the longest result with its terminator, so the capacity check in CopyOut
// does not throw here.
WString NumberConverter::ConvertDouble64ToWString(double value)
{
    char text[64];
    size_t length = ConvertDouble64ToCharArray(value, text, sizeof(text));
    return WString(std::string(text, length));
}

} // namespace Kit
