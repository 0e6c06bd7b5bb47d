#pragma once

#include "ValueTextError.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kit {

// The fields of an interval's text, in the order written.
struct IntervalFields {
    static constexpr size_t MAX_FIELDS = 4;
    uint32_t values[MAX_FIELDS] = {};
    uint32_t fraction = 0;
    bool negative = false;
};

// How an interval type writes its text: the separator before each field after the leading one
// (" " before an hour, ":" before minutes and seconds, "-" before months), whether seconds carry
// a fraction, and whether a unit word may follow ("3 days").
struct IntervalShape {
    const char* separators;
    bool hasFraction;
    bool allowsUnit;
};

// Parses "[+|-]leading{sep field}[.fraction]" with blanks allowed around it, reading at most
// length bytes. The leading field has up to 9 digits; the others 1 or 2 digits within their
// range (hours 0-23, minutes and seconds 0-59, months 0-11), else OUT_OF_RANGE. The fraction
// (up to 9 digits) is kept as written when fractionPrecision < 0, else scaled to that many
// digits (padded or truncated).
ParseOutcome ParseIntervalText(const char* text, size_t length, const IntervalShape& shape, int32_t fractionPrecision,
                               IntervalFields& fields);

// The text of the fields: the leading one as it is, the others with 2 digits; with a fraction,
// "." and the fraction zero-padded to fractionPrecision digits when that is above 0.
std::string FormatIntervalText(const IntervalFields& fields, const IntervalShape& shape, uint32_t fractionPrecision);

} // namespace Kit
