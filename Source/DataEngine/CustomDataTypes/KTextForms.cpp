/*
 * Holds the text rules that the value classes and converters share: writing padded fields, reading
 * fractions and zones, knowing the server's special words, and unwrapping ODBC escapes. The
 * functions keep no state. The writers take an output pointer and return the new end, so that
 * calls can be chained through one buffer, while UnwrapDateTimeEscape narrows the caller's pointer
 * and length in place without copying. The buffer writers add no NUL and check no room; both are
 * up to the caller.
 */
#include "KTextForms.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace Kestova {

bool EndsWithBC(const std::string& text) { return text.size() >= 2 && text.compare(text.size() - 2, 2, "BC") == 0; }

char* WritePadded(char* out, uint32_t value, int width)
{
    // Short cut for the common two-digit fields; a value of 100 or more takes the general way
    // below and is written in full, wider than asked.
    if (width == 2 && value < 100) {
        out[0] = static_cast<char>('0' + value / 10);
        out[1] = static_cast<char>('0' + value % 10);
        return out + 2;
    }
    // Ten digits hold the largest uint32_t, 4294967295. They are gathered last digit first and
    // written out in reverse: 7 with width 4 gives three zeros and then the 7, "0007".
    char digits[10];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int pad = count; pad < width; ++pad) {
        *out++ = '0';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

char* WriteEra(char* out, int year)
{
    // The array ends in a NUL, which the count below leaves out.
    static constexpr char ERA[] = " BC";
    return year < 0 ? std::copy_n(ERA, sizeof ERA - 1, out) : out;
}

std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf call only measures and uses up the list it is given, so it gets a copy
    // and the real list is left for the second call.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(static_cast<size_t>(length), '\0');
    // The size counts one more than the string holds, because vsnprintf also writes a NUL; it
    // lands on the string's own terminator.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

uint32_t ReadNanoseconds(const std::string& text, size_t& index)
{
    constexpr int NANOSECOND_DIGITS = 9;
    uint64_t value = 0;
    int digits = 0;
    for (; index < text.size() && std::isdigit(static_cast<unsigned char>(text[index])); ++index, ++digits) {
        value = value * 10 + static_cast<uint64_t>(text[index] - '0');
    }
    // Each missing digit multiplies by ten: ".5" reads 5 after one digit and grows eight times to
    // 500000000.
    for (; digits < NANOSECOND_DIGITS; ++digits) {
        value *= 10;
    }
    return static_cast<uint32_t>(value);
}

std::string ZoneOf(const std::string& rest)
{
    // An era takes three characters with the blank before it, so "+02 BC" leaves "+02".
    const std::string zone = EndsWithBC(rest) && rest.size() >= 3 ? rest.substr(0, rest.size() - 3) : rest;
    if (zone.size() < 2 || (zone[0] != '+' && zone[0] != '-')) {
        return "";
    }
    // Hours of one or two digits, then up to two ":MM" fields.
    size_t at = 1;
    while (at < zone.size() && at < 3 && std::isdigit(static_cast<unsigned char>(zone[at]))) {
        ++at;
    }
    for (int field = 0; field < 2 && at + 2 < zone.size() && zone[at] == ':'; ++field) {
        if (!std::isdigit(static_cast<unsigned char>(zone[at + 1])) ||
            !std::isdigit(static_cast<unsigned char>(zone[at + 2]))) {
            return "";
        }
        at += 3;
    }
    // The whole rest must have been used and at least one hour digit read. "+00:53:28" ends at
    // index 9, its length, and is kept; "+023" stops at index 3 of 4 and gives "".
    return at == zone.size() && at > 1 ? zone : "";
}

std::string TimeOfDayText(unsigned hour, unsigned minute, unsigned second, uint32_t nanoseconds,
                          const std::string& zone)
{
    // Dividing by 1000 turns nanoseconds into microseconds: 250000000 gives ".250000".
    const std::string fraction = nanoseconds == 0 ? "" : FormatText(".%06u", nanoseconds / 1000);
    return FormatText("%02u:%02u:%02u", hour, minute, second) + fraction + zone;
}

namespace {

bool IsOneOf(const char* text, uint64_t length, std::initializer_list<std::string_view> words)
{
    // The comparison is exact, case included, so the words must be spelled just as the server
    // writes them.
    const std::string_view value(text, length);
    return std::find(words.begin(), words.end(), value) != words.end();
}

// The words below all end in a letter, nearly every number and date in a digit: the last
// character settles most texts.
bool EndsInDigit(const char* text, uint64_t length)
{
    return length > 0 && text[length - 1] >= '0' && text[length - 1] <= '9';
}

} // namespace

bool IsInfiniteDateText(const char* text, uint64_t length)
{
    return !EndsInDigit(text, length) && IsOneOf(text, length, {"infinity", "-infinity"});
}

bool IsNonFiniteNumberText(const char* text, uint64_t length)
{
    return !EndsInDigit(text, length) && IsOneOf(text, length, {"NaN", "Infinity", "-Infinity"});
}

uint64_t WholePartLength(const char* text, uint64_t length)
{
    // Steps back over the digits at the end and looks at what stands before them.
    // "10:20:30.250000" stops behind the point and gives 8; "10:20:30" stops behind a colon and
    // gives its full length.
    uint64_t at = length;
    while (at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1]))) {
        --at;
    }
    return at > 0 && text[at - 1] == '.' ? at - 1 : length;
}

namespace {

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Narrows [begin, end) past the blanks at both of its ends.
void TrimBlanks(const char* text, uint64_t& begin, uint64_t& end)
{
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
}

// True, with [begin, end) narrowed past them, when the range starts with open and ends with close.
bool StripEnclosing(const char* text, uint64_t& begin, uint64_t& end, char open, char close)
{
    // At least two characters are required, so that a lone quote cannot serve as both the opening
    // and the closing one.
    if (end - begin < 2 || text[begin] != open || text[end - 1] != close) {
        return false;
    }
    ++begin;
    --end;
    return true;
}

// True, with begin moved past it, when the range starts with the keyword d, t or ts.
bool SkipDateTimeKeyword(const char* text, uint64_t& begin, uint64_t end)
{
    uint64_t at = begin;
    while (at < end && std::isalpha(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    // The whole run of letters is compared, so a longer word that merely starts with "d" or "ts"
    // is refused.
    std::string keyword(text + begin, at - begin);
    for (char& c : keyword) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // This moves even when the keyword is unknown; the caller works on local bounds and gives up
    // then.
    begin = at;
    return keyword == "d" || keyword == "t" || keyword == "ts";
}

} // namespace

bool UnwrapDateTimeEscape(const char*& text, uint64_t& length)
{
    // All steps narrow these local bounds, and the arguments change only after the last one has
    // succeeded. That is what keeps them untouched when the text is not an escape.
    uint64_t begin = 0;
    uint64_t end = length;
    TrimBlanks(text, begin, end);
    if (!StripEnclosing(text, begin, end, '{', '}')) {
        return false;
    }
    TrimBlanks(text, begin, end);
    if (!SkipDateTimeKeyword(text, begin, end)) {
        return false;
    }
    TrimBlanks(text, begin, end);
    if (!StripEnclosing(text, begin, end, '\'', '\'')) {
        return false;
    }
    text += begin;
    length = end - begin;
    return true;
}

} // namespace Kestova
