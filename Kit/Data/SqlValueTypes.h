#pragma once
// Binary forms of the SQL values that C++ has no type for. The kit's own
// values and any driver value of the same SQL type share these layouts, since
// the conversions read and write them through SqlData::GetBuffer.

#include "Conversion/Decimal.h"

#include <cstdint>

namespace Kit {

struct SqlDateValue {
    std::int16_t year = 1900;
    std::uint16_t month = 1;
    std::uint16_t day = 1;
};

struct SqlTimeValue {
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint32_t fraction = 0;  // nanoseconds
};

struct SqlTimestampValue {
    std::int16_t year = 1900;
    std::uint16_t month = 1;
    std::uint16_t day = 1;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint32_t fraction = 0;  // nanoseconds
};

// Every interval type: the fields its type uses, the rest 0; the fraction in
// units of the value's fractional-seconds precision.
struct SqlIntervalValue {
    std::uint32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
    std::uint32_t hour = 0;
    std::uint32_t minute = 0;
    std::uint32_t second = 0;
    std::uint32_t fraction = 0;
    bool negative = false;
};

using SqlExactNumericValue = Decimal;

}  // namespace Kit
