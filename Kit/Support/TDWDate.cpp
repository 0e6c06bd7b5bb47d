/*
 * Parses, checks and formats dates through shared helpers; Set works on local variables and stores
 * them only once CheckParse accepts the outcome.
 */
#include "TDWDate.h"

#include "DateTimeText.h"

namespace Kit {

bool TDWDate::Set(const char* text, size_t length, bool throwOnError)
{
    TextScanner scanner(text, length);
    scanner.SkipBlanks();
    bool bc = scanner.AcceptSuffix("BC");
    int64_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    ParseOutcome outcome = ScanDate(scanner, year, month, day);
    // A minus sign together with BC is refused as bad form, so "-0044-03-15 BC" fails.
    if (outcome == ParseOutcome::OK && (!scanner.AtEndAfterBlanks() || (bc && year < 0))) {
        outcome = ParseOutcome::BAD_FORMAT;
    }
    // Negated before the validity check, so 44 BC is checked and stored as year -44.
    if (bc) {
        year = -year;
    }
    if (outcome == ParseOutcome::OK && !IsValidDate(year, month, day)) {
        outcome = ParseOutcome::OUT_OF_RANGE;
    }
    if (!CheckParse(outcome, ValueFamily::DATETIME, text, length, throwOnError)) {
        return false;
    }
    Year = static_cast<int16_t>(year);
    Month = month;
    Day = day;
    return true;
}

bool TDWDate::IsValid() const
{
    return IsValidDate(Year, Month, Day);
}

std::string TDWDate::ToString() const
{
    return FormatDate(Year, Month, Day);
}

uint16_t TDWDate::GetNumberDays(int64_t year, uint16_t month)
{
    return DaysInMonth(year, month);
}

} // namespace Kit
