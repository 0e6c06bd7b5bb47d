/*
 * Turns time text into a checked value and back, leaving scanning, range rules and formatting to
 * helpers that TDWTimestamp calls too. Set fills a local value and assigns it last, which is why a
 * failed parse can't leave half-set fields.
 */
#include "TDWTime.h"

#include "DateTimeText.h"

namespace Kit {

bool TDWTime::Set(const char* text, size_t length, bool throwOnError)
{
    TextScanner scanner(text, length);
    scanner.SkipBlanks();
    TDWTime parsed;
    ParseOutcome outcome = ScanTime(scanner, parsed.Hour, parsed.Minute, parsed.Second, parsed.Fraction);
    // Leftover text makes this a format error, and the range check below is then skipped.
    if (outcome == ParseOutcome::OK && !scanner.AtEndAfterBlanks()) {
        outcome = ParseOutcome::BAD_FORMAT;
    }
    if (outcome == ParseOutcome::OK && !parsed.IsValid()) {
        outcome = ParseOutcome::OUT_OF_RANGE;
    }
    if (!CheckParse(outcome, ValueFamily::DATETIME, text, length, throwOnError)) {
        return false;
    }
    *this = parsed;
    return true;
}

bool TDWTime::IsValid() const
{
    return IsValidTime(Hour, Minute, Second, Fraction);
}

std::string TDWTime::ToString(int32_t fractionDigits) const
{
    return FormatTime(Hour, Minute, Second, Fraction, fractionDigits);
}

} // namespace Kit
