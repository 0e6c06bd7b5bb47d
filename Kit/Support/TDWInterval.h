#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kit {

// The interval values, one per ODBC interval type. Each holds its fields (the leading one up to
// 9 digits, the others within their natural range), the fraction of a second where it has one
// (in units of the fractional precision it is used with), and the sign.
//
// Set parses the type's text form, blanks allowed around it, reading at most length bytes. A
// text not of that form is 22018, a field out of range 22015. On failure the value is unchanged:
// Set throws ErrorException when asked to, else returns false. For the types with seconds,
// fractionPrecision < 0 keeps the fraction's digits as written (".25" gives 25); 0 to 9 scales
// them to that many digits (".25" with 6 gives 250000).
//
// ToString writes the same form, the fields after the leading one with 2 digits, and, with a
// fractionPrecision above 0, "." and the fraction zero-padded to that many digits.

// One field: "[-]N", optionally followed by a unit word ("3 days", "5 hour").
struct TDWSingleFieldInterval {
    uint32_t Value = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError);
    std::string ToString() const;
};

// "[-]Y-M", months 0-11.
struct TDWYearMonthInterval {
    uint32_t Year = 0;
    uint32_t Month = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError);
    std::string ToString() const;
};

// "[-]D H", hours 0-23.
struct TDWDayHourInterval {
    uint32_t Day = 0;
    uint32_t Hour = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError);
    std::string ToString() const;
};

// "[-]D H:M".
struct TDWDayMinuteInterval {
    uint32_t Day = 0;
    uint32_t Hour = 0;
    uint32_t Minute = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError);
    std::string ToString() const;
};

// "[-]H:M", minutes 0-59.
struct TDWHourMinuteInterval {
    uint32_t Hour = 0;
    uint32_t Minute = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError);
    std::string ToString() const;
};

// "[-]S[.f]", optionally followed by a unit word ("7.5 seconds").
struct TDWSecondInterval {
    uint32_t Second = 0;
    uint32_t Fraction = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError, int32_t fractionPrecision = -1);
    std::string ToString(uint32_t fractionPrecision = 6) const;
};

// "[-]H:M:S[.f]".
struct TDWHourSecondInterval {
    uint32_t Hour = 0;
    uint32_t Minute = 0;
    uint32_t Second = 0;
    uint32_t Fraction = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError, int32_t fractionPrecision = -1);
    std::string ToString(uint32_t fractionPrecision = 6) const;
};

// "[-]M:S[.f]".
struct TDWMinuteSecondInterval {
    uint32_t Minute = 0;
    uint32_t Second = 0;
    uint32_t Fraction = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError, int32_t fractionPrecision = -1);
    std::string ToString(uint32_t fractionPrecision = 6) const;
};

// "[-]D H:M:S[.f]".
struct TDWDaySecondInterval {
    uint32_t Day = 0;
    uint32_t Hour = 0;
    uint32_t Minute = 0;
    uint32_t Second = 0;
    uint32_t Fraction = 0;
    bool IsNegative = false;

    bool Set(const char* text, size_t length, bool throwOnError, int32_t fractionPrecision = -1);
    std::string ToString(uint32_t fractionPrecision = 6) const;
};

} // namespace Kit
