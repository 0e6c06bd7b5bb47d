/*
 * Reads, checks and writes the date and time parts of text values. Scanning tests the shape of the
 * text and the length of the year, so a scanned "2023-02-30" is OK until IsValidDate rejects it;
 * callers need both steps. The formatters do no range checks of their own.
 */
#include "DateTimeText.h"

#include <cstdio>
#include <cstdlib>

namespace Kit {
namespace {

constexpr int64_t MAX_YEAR = 9999;
constexpr size_t MAX_YEAR_DIGITS = 9;
constexpr uint32_t NANOSECOND_DIGITS = 9;

// A negative year is a year BC, and no year 0 comes between 1 BC and AD 1: the leap years BC are
// 1, 5, 9 ... BC.
bool IsLeapYear(int64_t year)
{
    // Closes the gap at year 0: -1 becomes 0 and -5 becomes -4, both leap years, while -101
    // becomes -100, which is not.
    const int64_t count = year < 0 ? year + 1 : year;
    return count % 4 == 0 && (count % 100 != 0 || count % 400 == 0);
}

// A field of 1 or 2 digits; BAD_FORMAT when it is missing or longer.
ParseOutcome ScanShortField(TextScanner& scanner, uint16_t& field)
{
    uint64_t value = 0;
    if (!scanner.ReadNumber(2, value)) {
        return ParseOutcome::BAD_FORMAT;
    }
    field = static_cast<uint16_t>(value);
    return ParseOutcome::OK;
}

} // namespace

// The year is written only on success, but month and day may already be changed when the scan
// fails.
ParseOutcome ScanDate(TextScanner& scanner, int64_t& year, uint16_t& month, uint16_t& day)
{
    bool negative = scanner.Accept('-');
    uint64_t yearDigits = 0;
    size_t digitCount = 0;
    bool tooLong = false;
    if (!scanner.ReadNumber(MAX_YEAR_DIGITS, yearDigits, digitCount, tooLong)) {
        return ParseOutcome::BAD_FORMAT;
    }
    if (!scanner.Accept('-') || ScanShortField(scanner, month) != ParseOutcome::OK || !scanner.Accept('-') ||
        ScanShortField(scanner, day) != ParseOutcome::OK) {
        return ParseOutcome::BAD_FORMAT;
    }
    // Reported only after the whole shape has matched, so a malformed date with an overlong year
    // is BAD_FORMAT.
    if (tooLong) {
        return ParseOutcome::OUT_OF_RANGE;
    }
    year = negative ? -static_cast<int64_t>(yearDigits) : static_cast<int64_t>(yearDigits);
    return ParseOutcome::OK;
}

ParseOutcome ScanTime(TextScanner& scanner, uint16_t& hour, uint16_t& minute, uint16_t& second, uint32_t& fraction)
{
    if (ScanShortField(scanner, hour) != ParseOutcome::OK || !scanner.Accept(':') ||
        ScanShortField(scanner, minute) != ParseOutcome::OK || !scanner.Accept(':') ||
        ScanShortField(scanner, second) != ParseOutcome::OK) {
        return ParseOutcome::BAD_FORMAT;
    }
    fraction = 0;
    if (scanner.Accept('.')) {
        uint64_t value = 0;
        size_t digitCount = 0;
        bool tooLong = false;
        if (!scanner.ReadNumber(NANOSECOND_DIGITS, value, digitCount, tooLong) || tooLong) {
            return ParseOutcome::BAD_FORMAT;
        }
        // Scales by the digits not written: ".25" has two, so 25 * 10^7 gives 250000000
        // nanoseconds.
        fraction = static_cast<uint32_t>(value * PowerOfTen(NANOSECOND_DIGITS - static_cast<uint32_t>(digitCount)));
    }
    return ParseOutcome::OK;
}

uint16_t DaysInMonth(int64_t year, uint16_t month)
{
    static const uint16_t DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return (month == 2 && IsLeapYear(year)) ? 29 : DAYS[month - 1];
}

bool IsValidDate(int64_t year, uint16_t month, uint16_t day)
{
    // DaysInMonth gives 0 for a month outside 1-12, so no day passes and the month needs no check
    // here.
    return year >= -MAX_YEAR && year <= MAX_YEAR && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(uint16_t hour, uint16_t minute, uint16_t second, uint32_t fraction)
{
    return hour <= 23 && minute <= 59 && second <= 59 && fraction <= 999999999;
}

std::string FormatDate(int64_t year, uint16_t month, uint16_t day)
{
    char text[48];
    // The sign is written apart because a width of 4 would count it: -5 gives "-0005", not "-005".
    std::snprintf(text, sizeof(text), "%s%04lld-%02u-%02u", year < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(year)), static_cast<unsigned>(month), static_cast<unsigned>(day));
    return text;
}

std::string FormatTime(uint16_t hour, uint16_t minute, uint16_t second, uint32_t fraction, int32_t digits)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%02u:%02u:%02u", static_cast<unsigned>(hour), static_cast<unsigned>(minute),
                  static_cast<unsigned>(second));
    std::string result(text);
    char nanos[16];
    // Leading zeros hold the decimal places: 5000000 becomes "005000000", cut to "005" for digits
    // < 0 and to "00" for 2 digits.
    std::snprintf(nanos, sizeof(nanos), "%09u", static_cast<unsigned>(fraction % 1000000000u));
    std::string fractionText(nanos);
    if (digits < 0) {
        size_t last = fractionText.find_last_not_of('0');
        fractionText = (last == std::string::npos) ? std::string() : fractionText.substr(0, last + 1);
    } else {
        // Cuts without rounding, so 999999999 with 3 digits gives "999"; the cap at 9 stops resize
        // from appending null characters.
        fractionText.resize(static_cast<size_t>(digits > 9 ? 9 : digits));
    }
    if (!fractionText.empty()) {
        result += '.';
        result += fractionText;
    }
    return result;
}

} // namespace Kit
