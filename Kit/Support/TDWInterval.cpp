/*
 * Converts the interval types to and from text through one shared parser and one shared formatter,
 * each steered by a constant shape per type. A Set parses into a local IntervalFields, lets
 * CheckParse judge the outcome and then copies the fields to its members; ToString fills the same
 * structure the other way round. The two must agree on the order of the values array: the leading
 * field first, then each smaller unit.
 */
#include "TDWInterval.h"

#include "IntervalText.h"

namespace Kit {
namespace {

// In each shape the string lists the separators between the fields in order, one fewer than there
// are fields. The first flag is true for the shapes that end in seconds, the second for those with
// a single field.
const IntervalShape SINGLEFIELDINTERVAL_SHAPE = {"", false, true};
const IntervalShape YEARMONTHINTERVAL_SHAPE = {"-", false, false};
const IntervalShape DAYHOURINTERVAL_SHAPE = {" ", false, false};
const IntervalShape DAYMINUTEINTERVAL_SHAPE = {" :", false, false};
const IntervalShape HOURMINUTEINTERVAL_SHAPE = {":", false, false};
const IntervalShape SECONDINTERVAL_SHAPE = {"", true, true};
const IntervalShape HOURSECONDINTERVAL_SHAPE = {"::", true, false};
const IntervalShape MINUTESECONDINTERVAL_SHAPE = {":", true, false};
// Three separators for four fields: "3 04:05:06" fills values 0 to 3 with 3, 4, 5 and 6.
const IntervalShape DAYSECONDINTERVAL_SHAPE = {" ::", true, false};

} // namespace

bool TDWSingleFieldInterval::Set(const char* text, size_t length, bool throwOnError)
{
    IntervalFields fields;
    // This type has no fraction member, so no precision is asked for (-1) and fields.fraction is
    // not read afterwards.
    ParseOutcome outcome = ParseIntervalText(text, length, SINGLEFIELDINTERVAL_SHAPE, -1, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    // A unit word after the number is not stored: "3 days" and "3 hours" both leave 3 here, so the
    // caller must know the unit.
    Value = fields.values[0];
    IsNegative = fields.negative;
    return true;
}

std::string TDWSingleFieldInterval::ToString() const
{
    IntervalFields fields;
    fields.values[0] = Value;
    fields.negative = IsNegative;
    return FormatIntervalText(fields, SINGLEFIELDINTERVAL_SHAPE, 0);
}

bool TDWYearMonthInterval::Set(const char* text, size_t length, bool throwOnError)
{
    IntervalFields fields;
    ParseOutcome outcome = ParseIntervalText(text, length, YEARMONTHINTERVAL_SHAPE, -1, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    Year = fields.values[0];
    Month = fields.values[1];
    // The fields are unsigned, so one flag carries the sign for the whole interval: "-1-6" gives
    // Year 1, Month 6 and IsNegative true.
    IsNegative = fields.negative;
    return true;
}

std::string TDWYearMonthInterval::ToString() const
{
    IntervalFields fields;
    fields.values[0] = Year;
    fields.values[1] = Month;
    fields.negative = IsNegative;
    // Year 2 and Month 3 come out as "2-03". The precision of 0 writes no fraction.
    return FormatIntervalText(fields, YEARMONTHINTERVAL_SHAPE, 0);
}

bool TDWDayHourInterval::Set(const char* text, size_t length, bool throwOnError)
{
    IntervalFields fields;
    ParseOutcome outcome = ParseIntervalText(text, length, DAYHOURINTERVAL_SHAPE, -1, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    // "3 04" gives Day 3 and Hour 4.
    Day = fields.values[0];
    Hour = fields.values[1];
    IsNegative = fields.negative;
    return true;
}

std::string TDWDayHourInterval::ToString() const
{
    IntervalFields fields;
    fields.values[0] = Day;
    fields.values[1] = Hour;
    fields.negative = IsNegative;
    return FormatIntervalText(fields, DAYHOURINTERVAL_SHAPE, 0);
}

bool TDWDayMinuteInterval::Set(const char* text, size_t length, bool throwOnError)
{
    IntervalFields fields;
    ParseOutcome outcome = ParseIntervalText(text, length, DAYMINUTEINTERVAL_SHAPE, -1, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    // The members share one type, so the compiler would not notice two swapped indexes. "3 04:05"
    // must give Day 3, Hour 4 and Minute 5.
    Day = fields.values[0];
    Hour = fields.values[1];
    Minute = fields.values[2];
    IsNegative = fields.negative;
    return true;
}

std::string TDWDayMinuteInterval::ToString() const
{
    IntervalFields fields;
    // These indexes must mirror those in Set, or a value would not survive being written and read
    // back.
    fields.values[0] = Day;
    fields.values[1] = Hour;
    fields.values[2] = Minute;
    fields.negative = IsNegative;
    return FormatIntervalText(fields, DAYMINUTEINTERVAL_SHAPE, 0);
}

bool TDWHourMinuteInterval::Set(const char* text, size_t length, bool throwOnError)
{
    IntervalFields fields;
    ParseOutcome outcome = ParseIntervalText(text, length, HOURMINUTEINTERVAL_SHAPE, -1, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    // The hour leads here and is not held to 23 as it is after a day: "100:30" gives Hour 100 and
    // Minute 30.
    Hour = fields.values[0];
    Minute = fields.values[1];
    IsNegative = fields.negative;
    return true;
}

std::string TDWHourMinuteInterval::ToString() const
{
    IntervalFields fields;
    fields.values[0] = Hour;
    fields.values[1] = Minute;
    fields.negative = IsNegative;
    return FormatIntervalText(fields, HOURMINUTEINTERVAL_SHAPE, 0);
}

// The object does not record the unit of Fraction. "7.25" stores 25 with a precision of -1 and
// 250000 with 6, so a later ToString needs the digit count that fits the stored number.
bool TDWSecondInterval::Set(const char* text, size_t length, bool throwOnError, int32_t fractionPrecision)
{
    IntervalFields fields;
    ParseOutcome outcome = ParseIntervalText(text, length, SECONDINTERVAL_SHAPE, fractionPrecision, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    Second = fields.values[0];
    Fraction = fields.fraction;
    IsNegative = fields.negative;
    return true;
}

// Second 7 with Fraction 250000 and precision 6 gives "7.250000"; a Fraction of 25 with the same
// precision would give "7.000025".
std::string TDWSecondInterval::ToString(uint32_t fractionPrecision) const
{
    IntervalFields fields;
    fields.values[0] = Second;
    fields.fraction = Fraction;
    fields.negative = IsNegative;
    return FormatIntervalText(fields, SECONDINTERVAL_SHAPE, fractionPrecision);
}

bool TDWHourSecondInterval::Set(const char* text, size_t length, bool throwOnError, int32_t fractionPrecision)
{
    IntervalFields fields;
    ParseOutcome outcome = ParseIntervalText(text, length, HOURSECONDINTERVAL_SHAPE, fractionPrecision, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    // "100:05:06.5" with a precision of 3 gives Hour 100, Minute 5, Second 6 and Fraction 500.
    Hour = fields.values[0];
    Minute = fields.values[1];
    Second = fields.values[2];
    Fraction = fields.fraction;
    IsNegative = fields.negative;
    return true;
}

std::string TDWHourSecondInterval::ToString(uint32_t fractionPrecision) const
{
    IntervalFields fields;
    fields.values[0] = Hour;
    fields.values[1] = Minute;
    fields.values[2] = Second;
    fields.fraction = Fraction;
    fields.negative = IsNegative;
    // Hour 1, Minute 2, Second 3 and Fraction 500 with precision 3 give "1:02:03.500".
    return FormatIntervalText(fields, HOURSECONDINTERVAL_SHAPE, fractionPrecision);
}

bool TDWMinuteSecondInterval::Set(const char* text, size_t length, bool throwOnError, int32_t fractionPrecision)
{
    IntervalFields fields;
    ParseOutcome outcome = ParseIntervalText(text, length, MINUTESECONDINTERVAL_SHAPE, fractionPrecision, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    // Minutes lead and are not carried into hours: "90:15" gives Minute 90 and Second 15. The
    // second is at index 1 here, but at 2 after an hour and at 3 after a day.
    Minute = fields.values[0];
    Second = fields.values[1];
    Fraction = fields.fraction;
    IsNegative = fields.negative;
    return true;
}

std::string TDWMinuteSecondInterval::ToString(uint32_t fractionPrecision) const
{
    IntervalFields fields;
    fields.values[0] = Minute;
    fields.values[1] = Second;
    fields.fraction = Fraction;
    fields.negative = IsNegative;
    // A precision of 0 leaves the fraction out whatever Fraction holds: Minute 5 and Second 7 give
    // "5:07".
    return FormatIntervalText(fields, MINUTESECONDINTERVAL_SHAPE, fractionPrecision);
}

bool TDWDaySecondInterval::Set(const char* text, size_t length, bool throwOnError, int32_t fractionPrecision)
{
    IntervalFields fields;
    ParseOutcome outcome = ParseIntervalText(text, length, DAYSECONDINTERVAL_SHAPE, fractionPrecision, fields);
    if (!CheckParse(outcome, ValueFamily::INTERVAL, text, length, throwOnError)) {
        return false;
    }
    // "-3 04:05:06.25" with a precision of 6 gives 3, 4, 5 and 6, Fraction 250000 and IsNegative
    // true.
    Day = fields.values[0];
    Hour = fields.values[1];
    Minute = fields.values[2];
    Second = fields.values[3];
    Fraction = fields.fraction;
    IsNegative = fields.negative;
    return true;
}

std::string TDWDaySecondInterval::ToString(uint32_t fractionPrecision) const
{
    IntervalFields fields;
    fields.values[0] = Day;
    fields.values[1] = Hour;
    fields.values[2] = Minute;
    fields.values[3] = Second;
    fields.fraction = Fraction;
    fields.negative = IsNegative;
    // Written with the precision it was parsed with, that same value gives "-3 04:05:06.250000".
    return FormatIntervalText(fields, DAYSECONDINTERVAL_SHAPE, fractionPrecision);
}

} // namespace Kit
