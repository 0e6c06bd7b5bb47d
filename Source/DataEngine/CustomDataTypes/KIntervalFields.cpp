#include "KIntervalFields.h"

#include "ErrorException.h"
#include "KConstants.h"
#include "KText.h"

#include <sqlext.h>

#include <string>
#include <vector>

namespace Kestova {

namespace {

constexpr int MAX_FIELDS = 5;
constexpr int MAX_SCALE_EXPONENT = 19;

struct Fields {
    bool negative = false;
    int count = 0;
    uint64_t values[MAX_FIELDS] = {};
    int digits[MAX_FIELDS] = {};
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
        for (; pos < length && IsDigit(text[pos]); ++pos, ++digits) {
            value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
        }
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
        ++pos;
    }
}

// A fraction of fewer digits than the precision is scaled up to it; one of as many or more is
// kept as read.
uint32_t ScaleFraction(const Fields& fields, int index, int precision)
{
    uint64_t fraction = fields.values[index];
    const int digits = fields.digits[index];
    if (digits < precision) {
        int exponent = precision - digits;
        if (exponent > MAX_SCALE_EXPONENT) {
            exponent = MAX_SCALE_EXPONENT;
        }
        while (exponent-- > 0) {
            fraction *= 10;
        }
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
    uint32_t* targets[] = {&value.day, &value.hour, &value.minute, &value.second};
    for (int index = 0; index < fields.count && first + index < 4; ++index) {
        *targets[first + index] = Field(fields, index);
    }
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
    default:
        targets = {&value.minute, &value.second};
        hasFraction = true;
        break;
    }
    const int count = static_cast<int>(targets.size());
    for (int index = 0; index < fields.count && index < count; ++index) {
        *targets[index] = Field(fields, index);
    }
    if (hasFraction && count < fields.count) {
        value.fraction = ScaleFraction(fields, count, precision);
    }
    return value;
}

} // namespace Kestova
