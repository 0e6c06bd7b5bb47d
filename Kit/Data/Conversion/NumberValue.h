#pragma once
// A number on its way between an SQL value and a C buffer, in the form it came
// in (an integer, a binary floating-point value or an exact decimal), and the
// ways it fits into each numeric target.

#include "Conversion/Decimal.h"
#include "Conversion/IntervalParts.h"

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <cstdint>

namespace Kit {

struct NumberValue {
    enum class Kind { Integer, Real, Exact };

    Kind kind = Kind::Integer;
    __int128 integer = 0;
    double real = 0;
    bool isSinglePrecision = false;  // a REAL / SQL_C_FLOAT value, for its text
    Decimal exact;
    int minFraction = 0;  // digits after the point the text keeps (a NUMERIC's scale)

    static NumberValue FromInteger(__int128 value);
    static NumberValue FromReal(double value, bool isSinglePrecision);
    static NumberValue FromExact(const Decimal& value, int minFraction);
};

enum class NumberFit {
    Exact,
    FractionDropped,  // digits after the point were lost
    OutOfRange,       // whole digits would be lost
};

// False when the text is not a numeric literal.
bool ParseNumber(const char* text, std::size_t length, NumberValue& value);

// The value of a single-field interval, with its sign.
NumberValue NumberFromInterval(const IntervalParts& parts);

template <typename T>
NumberFit ToInteger(const NumberValue& value, T& out);
NumberFit ToBit(const NumberValue& value, std::uint8_t& out);
template <typename T>
NumberFit ToFloating(const NumberValue& value, T& out);
// Rounds half away from zero to the scale.
NumberFit ToNumericStruct(const NumberValue& value, int precision, int scale, SQL_NUMERIC_STRUCT& out);
NumberFit ToDecimal(const NumberValue& value, Decimal& out);
// Fills the leading field (and for SECOND the fraction, in nanoseconds) of a
// single-field interval; fraction digits past nanoseconds are dropped.
NumberFit ToSingleFieldInterval(const NumberValue& value, std::int16_t type, int leadingPrecision,
                                IntervalParts& out);

// The number's text NUL-terminated in out (at least 400 bytes); minimumLength
// gets the characters that must not be cut off (all but the fraction).
std::size_t FormatNumber(const NumberValue& value, char* out, std::size_t capacity, std::size_t& minimumLength);

}  // namespace Kit
