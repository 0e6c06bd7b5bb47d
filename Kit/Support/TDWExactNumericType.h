#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kit {

// An exact decimal number: a magnitude without a decimal point (the unscaled value), a scale
// (digits after the point) and a sign. 1.50 is 150 with scale 2. Up to 38 digits and a scale up
// to 38 the magnitude is a 128-bit integer; a wider value (the server's numerics reach far
// beyond 38 digits) keeps its digits as text, so that no digit of it is lost.
class TDWExactNumericType {
public:
    static constexpr uint32_t MAX_PRECISION = 38;

    TDWExactNumericType() = default;

    // Parses "[+|-]digits[.digits][(e|E)[+|-]digits]" (".5" and "5." too), blanks allowed around
    // it; reads at most length bytes. The digits as written are kept ("1.50" keeps scale 2); a
    // negative exponent adds to the scale, a positive one multiplies the digits out. A text not
    // of that form is 22018. On failure the value is unchanged: it throws ErrorException when
    // asked to, else returns false.
    bool Set(const char* text, size_t length, bool throwOnError);
    // Whether Set would take the text, failing as Set would, without building the value.
    static bool IsNumberText(const char* text, size_t length, bool throwOnError);
    void Set(int64_t value);

    bool IsNegative() const { return m_negative; }
    uint32_t GetScale() const { return m_scale; }
    // Significant digits of the unscaled value, at least the scale and at least 1.
    uint32_t GetPrecision() const;
    // More than 38 digits or a scale above 38: the magnitude is only in the text forms.
    bool IsWide() const { return !m_wideDigits.empty() || m_scale > MAX_PRECISION; }
    // The unscaled value of a value that is not wide.
    unsigned __int128 GetUnscaledMagnitude() const { return m_magnitude; }
    double ToDouble() const;

    // The decimal text with every digit of the scale; keepLeadingZero writes 0.5 rather than .5.
    std::string ToString(bool keepLeadingZero = true) const;
    // The same text in a new NUL-terminated array that the caller deletes with delete[].
    char* ToCharArray(bool keepLeadingZero, size_t& length) const;

private:
    std::string UnscaledDigits() const;

    unsigned __int128 m_magnitude = 0;
    uint32_t m_scale = 0;
    bool m_negative = false;
    // The digits of a magnitude of more than 38 digits, without leading zeros; empty otherwise.
    std::string m_wideDigits;
};

} // namespace Kit
