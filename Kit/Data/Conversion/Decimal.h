#pragma once
// A decimal number as a digit sequence and a point position, the common
// ground of the exact conversions between text, integers, SQL_NUMERIC_STRUCT
// and the exact numeric SQL types. Lives on the stack; never allocates.

#include <cstddef>
#include <cstdint>

namespace Kit {

class Decimal {
public:
    // Significant digits kept; further nonzero digits only mark the value inexact.
    static constexpr int MAX_DIGITS = 160;

    Decimal() = default;

    static Decimal FromUnsigned(std::uint64_t magnitude, bool negative);
    static Decimal FromUnscaled(unsigned __int128 magnitude, int scale, bool negative);

    // Parses a numeric literal: optional blanks, sign, digits with an optional
    // point, an optional exponent, optional blanks. False when it is not one.
    bool Parse(const char* text, std::size_t length);

    bool IsNegative() const { return m_negative && m_count > 0; }
    bool IsZero() const { return m_count == 0; }
    // Digits before the point (0 for values below 1).
    int WholeDigits() const { return m_count == 0 ? 0 : (m_pointPos > 0 ? m_pointPos : 0); }
    int FractionDigits() const { return m_count > m_pointPos ? m_count - m_pointPos : 0; }

    // Drops the digits after `scale` places past the point, rounding half away
    // from zero or truncating toward zero. True when a nonzero digit was dropped.
    bool RoundToScale(int scale);
    bool TruncateToScale(int scale);

    // The whole value as an integer magnitude; false when it needs more than 128
    // bits or has digits after the point.
    bool ToUnsigned128(unsigned __int128& magnitude) const;
    // The value times 10^scale as an integer magnitude; false past 128 bits or
    // with digits left after that many places.
    bool ToUnscaled(int scale, unsigned __int128& magnitude) const;

    // Nearest double; false when the magnitude is beyond the double range.
    bool ToDouble(double& value) const;

    // Plain decimal text ("-12.5", "0.001", "100"), with at least minFraction
    // digits after the point; returns the length, or 0 when it does not fit in
    // capacity - 1 characters. NUL-terminated.
    std::size_t Format(char* out, std::size_t capacity, int minFraction = 0) const;

private:
    bool DropDigitsFrom(int keep, bool roundHalfUp);
    void Normalize();

    char m_digits[MAX_DIGITS] = {};
    int m_count = 0;
    int m_pointPos = 0;   // value = 0.d1d2...dn * 10^m_pointPos
    bool m_negative = false;
    bool m_inexact = false;
};

}  // namespace Kit
