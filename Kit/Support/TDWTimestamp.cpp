/*
 * Parses, checks and formats a date with an optional time of day. Set scans into a local value,
 * applies the era, checks the ranges and only then assigns.
 */
#include "TDWTimestamp.h"

#include "DateTimeText.h"

namespace Kit {

bool TDWTimestamp::Set(const char* text, size_t length, bool throwOnError)
{
    TextScanner scanner(text, length);
    scanner.SkipBlanks();
    // The suffix is cut off the scanner's end before scanning, so "0044-03-15 BC" reads on as
    // "0044-03-15".
    bool bc = scanner.AcceptSuffix("BC");
    int64_t year = 0;
    TDWTimestamp parsed;
    ParseOutcome outcome = ScanDate(scanner, year, parsed.Month, parsed.Day);
    if (outcome == ParseOutcome::OK && !scanner.AtEndAfterBlanks()) {
        outcome = ScanTime(scanner, parsed.Hour, parsed.Minute, parsed.Second, parsed.Fraction);
    }
    // A minus sign and BC would negate the year twice.
    if (outcome == ParseOutcome::OK && (!scanner.AtEndAfterBlanks() || (bc && year < 0))) {
        outcome = ParseOutcome::BAD_FORMAT;
    }
    if (bc) {
        year = -year;
    }
    // The year is checked with its sign and at full width, before the cast to int16_t.
    if (outcome == ParseOutcome::OK && (!IsValidDate(year, parsed.Month, parsed.Day) ||
                                        !IsValidTime(parsed.Hour, parsed.Minute, parsed.Second, parsed.Fraction))) {
        outcome = ParseOutcome::OUT_OF_RANGE;
    }
    if (!CheckParse(outcome, ValueFamily::DATETIME, text, length, throwOnError)) {
        return false;
    }
    parsed.Year = static_cast<int16_t>(year);
    *this = parsed;
    return true;
}

bool TDWTimestamp::IsValid() const
{
    return IsValidDate(Year, Month, Day) && IsValidTime(Hour, Minute, Second, Fraction);
}

std::string TDWTimestamp::ToString(int32_t fractionDigits) const
{
    return FormatDate(Year, Month, Day) + " " + FormatTime(Hour, Minute, Second, Fraction, fractionDigits);
}

} // namespace Kit
