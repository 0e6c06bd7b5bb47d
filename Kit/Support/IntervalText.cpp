/*
 * Converts interval text to fields and back, both directions steered by the same IntervalShape,
 * whose separators string fixes how many fields follow the leading one. Parsing takes the sign, a
 * unit word, the fields and the fraction in that order, then insists that only blanks remain.
 * Malformed text ends the parse at once while an out-of-range field is only remembered, so
 * BAD_FORMAT wins over OUT_OF_RANGE.
 */
#include "IntervalText.h"

#include "TextScanner.h"

#include <cstdio>
#include <cstring>

namespace Kit {
namespace {

constexpr size_t LEADING_DIGITS = 9;
constexpr size_t FRACTION_DIGITS = 9;

const char* const UNIT_WORDS[] = {"years", "year", "months", "month", "mons", "mon", "days", "day",
                                  "hours", "hour", "minutes", "minute", "mins", "min", "seconds", "second",
                                  "secs", "sec"};

// The separator alone identifies the field after it: a blank precedes hours, "-" months, and the
// default covers minutes and seconds.
uint64_t FieldMaximum(char separator)
{
    switch (separator) {
    case ' ':
        return 23;
    case '-':
        return 11;
    default:
        return 59;
    }
}

// A blank separator needs at least one blank and tolerates more; the others must stand exactly
// once, directly after the previous field.
bool AcceptSeparator(TextScanner& scanner, char separator)
{
    if (separator != ' ') {
        return scanner.Accept(separator);
    }
    if (!scanner.Accept(' ')) {
        return false;
    }
    scanner.SkipBlanks();
    return true;
}

// The digit count is needed because the value alone cannot tell ".5" from ".05". With precision 6,
// ".5" gives 5 * 10^5 = 500000; with precision 3, ".123456" gives 123456 / 10^3 = 123, cut and not
// rounded.
uint32_t ScaleFraction(uint64_t value, size_t digits, int32_t precision)
{
    if (precision < 0) {
        return static_cast<uint32_t>(value);
    }
    uint32_t target = static_cast<uint32_t>(precision);
    if (digits < target) {
        return static_cast<uint32_t>(value * PowerOfTen(target - static_cast<uint32_t>(digits)));
    }
    return static_cast<uint32_t>(value / PowerOfTen(static_cast<uint32_t>(digits) - target));
}

ParseOutcome ScanFields(TextScanner& scanner, const IntervalShape& shape, IntervalFields& fields)
{
    uint64_t value = 0;
    size_t digits = 0;
    bool tooLong = false;
    if (!scanner.ReadNumber(LEADING_DIGITS, value, digits, tooLong)) {
        return ParseOutcome::BAD_FORMAT;
    }
    ParseOutcome outcome = tooLong ? ParseOutcome::OUT_OF_RANGE : ParseOutcome::OK;
    fields.values[0] = static_cast<uint32_t>(value);
    // The shape may name at most MAX_FIELDS - 1 separators, since field i + 1 is stored without a
    // bounds check.
    size_t count = std::strlen(shape.separators);
    for (size_t i = 0; i < count; ++i) {
        char separator = shape.separators[i];
        if (!AcceptSeparator(scanner, separator) || !scanner.ReadNumber(2, value, digits, tooLong)) {
            return ParseOutcome::BAD_FORMAT;
        }
        if (tooLong || value > FieldMaximum(separator)) {
            outcome = ParseOutcome::OUT_OF_RANGE;
        }
        fields.values[i + 1] = static_cast<uint32_t>(value);
    }
    return outcome;
}

} // namespace

ParseOutcome ParseIntervalText(const char* text, size_t length, const IntervalShape& shape, int32_t fractionPrecision,
                               IntervalFields& fields)
{
    TextScanner scanner(text, length);
    scanner.SkipBlanks();
    fields = IntervalFields();
    fields.negative = scanner.Accept('-');
    if (!fields.negative) {
        scanner.Accept('+');
    }
    // Runs before the digits are read and stops at the first word accepted, so at most one is
    // dropped; which one it was is not kept.
    for (const char* word : UNIT_WORDS) {
        if (shape.allowsUnit && scanner.AcceptSuffix(word)) {
            break;
        }
    }
    ParseOutcome outcome = ScanFields(scanner, shape, fields);
    if (outcome != ParseOutcome::BAD_FORMAT && shape.hasFraction && scanner.Accept('.')) {
        uint64_t value = 0;
        size_t digits = 0;
        bool tooLong = false;
        // Too many fraction digits count as malformed, unlike an overlong leading field, which is
        // out of range.
        if (!scanner.ReadNumber(FRACTION_DIGITS, value, digits, tooLong) || tooLong) {
            return ParseOutcome::BAD_FORMAT;
        }
        fields.fraction = ScaleFraction(value, digits, fractionPrecision);
    }
    if (!scanner.AtEndAfterBlanks()) {
        return ParseOutcome::BAD_FORMAT;
    }
    return outcome;
}

// Fields are printed without a range check. Negative {1, 2, 3, 4} with separators " ::", fraction
// 500000 and precision 6 gives "-1 02:03:04.500000".
std::string FormatIntervalText(const IntervalFields& fields, const IntervalShape& shape, uint32_t fractionPrecision)
{
    std::string text = fields.negative ? "-" : "";
    text += std::to_string(fields.values[0]);
    size_t count = std::strlen(shape.separators);
    for (size_t i = 0; i < count; ++i) {
        char field[16];
        std::snprintf(field, sizeof(field), "%c%02u", shape.separators[i], static_cast<unsigned>(fields.values[i + 1]));
        text += field;
    }
    if (shape.hasFraction && fractionPrecision > 0) {
        char fraction[24];
        // The width only pads, so the fraction must already be scaled to this precision.
        std::snprintf(fraction, sizeof(fraction), ".%0*u", static_cast<int>(fractionPrecision > 9 ? 9 : fractionPrecision),
                      static_cast<unsigned>(fields.fraction));
        text += fraction;
    }
    return text;
}

} // namespace Kit
