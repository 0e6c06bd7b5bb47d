/*
 * Rewrites PostgreSQL's interval text for the fields a column's interval type has. The type
 * modifier is reduced to a leading and a trailing field, and the text to two signed totals, months
 * and microseconds. One of two writers then spreads a total over the fields. Since the split
 * starts from a total, the leading field absorbs everything larger: "1 02:00:00" in an hour-only
 * range is "26".
 */
#include "IntervalText.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "TypeMapping.h"

namespace testserver {
namespace {

// Ordered from largest to smallest: range loops, the "<= Month" test and the index into kMicrosPer
// depend on it.
enum Field { Year, Month, Day, Hour, Minute, Second };

struct Range {
    Field leading;
    Field trailing;
};

// The fields of an interval type modifier, decided as the client decides them: an hour makes a
// day-to-second range, else a year a year-to-month one; no field at all is DAY.
Range rangeOf(int32_t typmod) {
    auto has = [typmod](int32_t bit) { return (typmod & bit) != 0; };
    const bool month = has(0x20000), year = has(0x40000), day = has(0x80000);
    const bool hour = has(0x4000000), minute = has(0x8000000), second = has(0x10000000);
    // The smallest field present decides the end, so day, hour and minute bits give Day to Minute.
    const Field upToHour = second ? Second : minute ? Minute : Hour;
    if (hour) return {day ? Day : Hour, upToHour};
    if (year) return {Year, month ? Month : Year};
    // Reached only without an hour or a year bit.
    if (second) return {minute ? Minute : Second, Second};
    if (month) return {Month, Month};
    return minute ? Range{Minute, Minute} : Range{Day, Day};
}

constexpr int64_t kMicrosPerSecond = 1000000;
// Indexed by Field. The zeros for Year and Month must not become divisors; dayTimeText is called
// only for ranges that start at Day or later.
constexpr int64_t kMicrosPer[] = {0, 0, 86400 * kMicrosPerSecond, 3600 * kMicrosPerSecond, 60 * kMicrosPerSecond,
                                  kMicrosPerSecond};
constexpr int64_t kDaysPerMonth = 30;

// An interval as PostgreSQL's sql_standard style writes it: "0", "[-]Y-M", "[-]D H:MM:SS[.f]",
// "[-]H:MM:SS[.f]", where one leading sign covers every field, or, when the fields' signs
// differ, "+Y-M -D +H:MM:SS[.f]" with a sign on each part.
struct PgInterval {
    int64_t months = 0;
    int64_t micros = 0;  // days included
};

// Expects the sign to be stripped already. "1:02:03.5" counts 62 minutes, then adds 3 seconds and
// 500000 microseconds, giving 3723500000.
int64_t microsOf(const std::string& time) {
    std::vector<std::string> parts;
    std::stringstream stream(time);
    for (std::string part; std::getline(stream, part, ':');) parts.push_back(part);
    int64_t micros = 0;
    for (size_t i = 0; i + 1 < parts.size(); ++i) micros = micros * 60 + std::atoll(parts[i].c_str());
    micros *= 60 * kMicrosPerSecond;
    const std::string& seconds = parts.empty() ? time : parts.back();
    const size_t point = seconds.find('.');
    micros += std::atoll(seconds.substr(0, point).c_str()) * kMicrosPerSecond;
    if (point != std::string::npos) {
        std::string fraction = seconds.substr(point + 1, 6);
        // Padding on the right gives the digits their place value: ".25" becomes 250000, not 25.
        // Digits past the sixth were cut off above.
        fraction.resize(6, '0');
        micros += std::atoll(fraction.c_str());
    }
    return micros;
}

// Each part is recognised by its shape: a dash means years and months, a colon a time, anything
// else days. "-3 4:05:06" makes both parts negative, while "+1-2 -3 +4:05:06" gives 14 months and
// three days less the time.
PgInterval parsePgInterval(const std::string& text) {
    PgInterval value;
    std::stringstream stream(text);
    bool firstNegative = false;
    bool first = true;
    for (std::string part; stream >> part; first = false) {
        bool negative = firstNegative;  // a part without a sign shares the first part's
        if (part[0] == '-' || part[0] == '+') {
            negative = part[0] == '-';
            part.erase(0, 1);
        }
        if (first) firstNegative = negative;
        const int64_t sign = negative ? -1 : 1;
        // Searched only after the sign is erased, or the minus of "-3" would pass for the dash
        // between years and months.
        const size_t dash = part.find('-');
        if (dash != std::string::npos) {
            value.months += sign * (std::atoll(part.substr(0, dash).c_str()) * 12 + std::atoll(part.c_str() + dash + 1));
        } else if (part.find(':') != std::string::npos) {
            value.micros += sign * microsOf(part);
        } else {
            value.micros += sign * std::atoll(part.c_str()) * kMicrosPer[Day];
        }
    }
    return value;
}

std::string twoDigits(int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// Microseconds as ".ffffff" without trailing zeros; nothing for none.
std::string fractionText(int64_t micros) {
    if (micros == 0) return std::string();
    std::string digits = std::to_string(micros);
    // Leading zeros restore the place value: 70000 becomes "070000", then ".07". The value must be
    // below 1000000, or the padding count would wrap.
    digits.insert(0, 6 - digits.size(), '0');
    return "." + digits.substr(0, digits.find_last_not_of('0') + 1);
}

// For -14 months the result is "-14" in a month range, "-1" in a year range and "-1-2" in a
// year-to-month one.
std::string yearMonthText(int64_t months, Range range) {
    const uint64_t total = static_cast<uint64_t>(std::llabs(months));
    const std::string sign = months < 0 ? "-" : "";
    if (range.leading == Month) return sign + std::to_string(total);
    if (range.trailing == Year) return sign + std::to_string(total / 12);
    return sign + std::to_string(total / 12) + "-" + std::to_string(total % 12);
}

std::string dayTimeText(int64_t micros, Range range) {
    int64_t rest = std::llabs(micros);
    std::string text = micros < 0 ? "-" : "";
    for (int field = range.leading; field <= range.trailing; ++field) {
        // Each field takes its whole units and leaves the remainder to the next: 273900 seconds in
        // Day to Minute give 3, then 4, then 5, written "3 04:05".
        const int64_t value = rest / kMicrosPer[field];
        rest %= kMicrosPer[field];
        if (field == range.leading) {
            text += std::to_string(value);
        } else {
            text += (field == Hour && range.leading == Day ? " " : ":") + twoDigits(value);
        }
    }
    // After the Second field less than a second remains, as fractionText needs. Ranges ending
    // earlier drop their remainder.
    if (range.trailing == Second) text += fractionText(rest);
    return text;
}

}  // namespace

std::string kestovaIntervalText(const std::string& pgText, int32_t pgTypmod) {
    const Range range = rangeOf(toKestovaType(pg_oid::Interval, pgTypmod).typmod);
    const PgInterval value = parsePgInterval(pgText);
    if (range.leading <= Month) return yearMonthText(value.months, range);
    return dayTimeText(value.micros + value.months * kDaysPerMonth * kMicrosPer[Day], range);
}

}  // namespace testserver
