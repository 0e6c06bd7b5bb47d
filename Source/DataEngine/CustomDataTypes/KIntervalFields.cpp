/*
 * Splits an interval text into runs of digits and assigns them by position to day, hour, minute,
 * second and fraction. ReadFields does the splitting for both parsers and records the sign and the
 * first separator, which tells whether a leading day is present. ParseDaySecondInterval has a
 * fixed layout and refuses foreign separators; ParseMultiFieldInterval picks its layout by SQL
 * type and accepts any separator.
 */
#include "KIntervalFields.h"

#include "ErrorException.h"
#include "KConstants.h"
#include "KText.h"

#include <sqlext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Kestova {

namespace {

constexpr int MAX_FIELDS = 5;
// Digits of a field that a 64-bit value holds; further digits are skipped.
constexpr int MAX_FIELD_DIGITS = 19;
// Fraction digits the kit's interval values hold.
constexpr int MAX_FRACTION_DIGITS = 9;

// "-1 02:03:04.5" gives negative, the values 1, 2, 3, 4, 5, the digit counts 1, 2, 2, 2, 1 and a
// space as firstSeparator. Even an empty text counts as one field, of value 0.
struct Fields {
    bool negative = false;
    int count = 0;
    uint64_t values[MAX_FIELDS] = {};
    int digits[MAX_FIELDS] = {};  // digits read into the value, at most MAX_FIELD_DIGITS
    char firstSeparator = '\0';
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsTimeSeparator(char c) { return c == ' ' || c == '.' || c == ':'; }

Fields ReadFields(const char* text, uint64_t length, bool onlyTimeSeparators)
{
    Fields fields;
    uint64_t pos = 0;
    if (length > 0 && text[0] == '-') {
        fields.negative = true;
        ++pos;
    }
    for (int field = 0;; ++field) {
        uint64_t value = 0;
        int digits = 0;
        for (; pos < length && IsDigit(text[pos]); ++pos) {
            // Digits past the limit are still consumed, or they would be taken for a separator.
            if (digits < MAX_FIELD_DIGITS) {
                value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
                ++digits;
            }
        }
        // Fields past the fifth are not stored, but the loop runs on so that a wrong separator
        // after them is still refused.
        if (field < MAX_FIELDS) {
            fields.values[field] = value;
            fields.digits[field] = digits;
            fields.count = field + 1;
        }
        if (pos >= length || text[pos] == '\0') {
            return fields;
        }
        if (onlyTimeSeparators && !IsTimeSeparator(text[pos])) {
            throw Kit::ErrorException(Kit::SQLState("22018"), K_COMPONENT_ID, Kit::WString("InvalidCharValForCast"),
                                      {ToWideText(std::string(text, length).c_str())});
        }
        if (field == 0) {
            fields.firstSeparator = text[pos];
        }
        // One separator is skipped at a time, so two in a row make an empty field of value 0.
        ++pos;
    }
}

// The fraction in units of the precision: fewer digits are scaled up to it; more are cut to it,
// as the column's type holds no more (the server itself keeps no more).
uint32_t ScaleFraction(const Fields& fields, int index, int precision)
{
    // At most nine digits remain after scaling, which fits 32 bits.
    precision = std::clamp(precision, 0, MAX_FRACTION_DIGITS);
    uint64_t fraction = fields.values[index];
    // At most one of the two loops runs. At precision 3, ".05" is value 5 with 2 digits and
    // becomes 50; ".123456" is cut to 123.
    for (int digits = fields.digits[index]; digits < precision; ++digits) {
        fraction *= 10;
    }
    for (int digits = fields.digits[index]; digits > precision; --digits) {
        fraction /= 10;
    }
    return static_cast<uint32_t>(fraction);
}

uint32_t Field(const Fields& fields, int index) { return static_cast<uint32_t>(fields.values[index]); }

} // namespace

KIntervalFields ParseDaySecondInterval(const char* text, uint64_t length, int precision)
{
    const Fields fields = ReadFields(text, length, true);
    KIntervalFields value;
    value.negative = fields.negative;
    // "HH:MM:SS" has no day: every field moves one place along.
    const int first = fields.firstSeparator == ':' ? 1 : 0;
    // "02:03:04.5" starts at the hour: 2, 3 and 4 go to hour, minute and second. The limit of 4
    // keeps the fraction out of these targets.
    uint32_t* targets[] = {&value.day, &value.hour, &value.minute, &value.second};
    for (int index = 0; index < fields.count && first + index < 4; ++index) {
        *targets[first + index] = Field(fields, index);
    }
    // The fraction follows the second, at index 4 with a day and 3 without.
    const int fractionIndex = 4 - first;
    if (fractionIndex < fields.count) {
        value.fraction = ScaleFraction(fields, fractionIndex, precision);
    }
    return value;
}

KIntervalFields ParseMultiFieldInterval(int16_t sqlType, const char* text, uint64_t length, int precision)
{
    const Fields fields = ReadFields(text, length, false);
    KIntervalFields value;
    value.negative = fields.negative;
    std::vector<uint32_t*> targets;
    bool hasFraction = false;
    switch (sqlType) {
    case SQL_INTERVAL_DAY_TO_HOUR:
        targets = {&value.day, &value.hour};
        break;
    case SQL_INTERVAL_DAY_TO_MINUTE:
        // "05:30" has no day, so its first field is the hour; "1 05:30" starts with the day.
        if (fields.firstSeparator == ':') {
            targets = {&value.hour, &value.minute};
        } else {
            targets = {&value.day, &value.hour, &value.minute};
        }
        break;
    case SQL_INTERVAL_HOUR_TO_MINUTE:
        targets = {&value.hour, &value.minute};
        break;
    case SQL_INTERVAL_HOUR_TO_SECOND:
        targets = {&value.hour, &value.minute, &value.second};
        hasFraction = true;
        break;
    // Every type not listed above is read as minutes and seconds.
    default:
        targets = {&value.minute, &value.second};
        hasFraction = true;
        break;
    }
    const int count = static_cast<int>(targets.size());
    for (int index = 0; index < fields.count && index < count; ++index) {
        *targets[index] = Field(fields, index);
    }
    // The fraction comes right after the last target: "04:05.25" as minutes and seconds has it at
    // index 2, and precision 6 makes it 250000. Layouts without seconds ignore further fields.
    if (hasFraction && count < fields.count) {
        value.fraction = ScaleFraction(fields, count, precision);
    }
    return value;
}

} // namespace Kestova
