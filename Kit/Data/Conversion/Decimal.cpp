/*
 * Implements exact decimal arithmetic on a digit array, where the value is 0.d1d2...dn times ten
 * to m_pointPos. Parse and FromUnscaled fill the digits, and the rounding calls cut them in place
 * through DropDigitsFrom. The conversions to integer, double and text only read them. Normalize
 * runs after each successful change, so there are no trailing zero digits and zero has no digits
 * at all; the reading methods and the "dropped" results depend on that form.
 */
#include "Decimal.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Kit {

namespace {

// Bounds the parsed exponent so that int arithmetic cannot overflow.
constexpr int EXPONENT_LIMIT = 1000000;
constexpr int MAX_UINT128_DIGITS = 39;

// Writes digit values, not characters, with the lowest digit first. Zero gives one digit, which
// Normalize later removes.
int DigitsOf(unsigned __int128 value, char* reversed)
{
    int n = 0;
    do {
        reversed[n++] = static_cast<char>(value % 10);
        value /= 10;
    } while (value != 0);
    return n;
}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

Decimal Decimal::FromUnsigned(std::uint64_t magnitude, bool negative)
{
    return FromUnscaled(magnitude, 0, negative);
}

Decimal Decimal::FromUnscaled(unsigned __int128 magnitude, int scale, bool negative)
{
    Decimal result;
    char reversed[MAX_UINT128_DIGITS + 1];
    int n = DigitsOf(magnitude, reversed);
    for (int i = 0; i < n; ++i) {
        result.m_digits[i] = reversed[n - 1 - i];
    }
    result.m_count = n;
    // The point sits scale places from the right: 12345 with scale 2 has 5 digits and m_pointPos
    // 3, so 0.12345 * 10^3 = 123.45.
    result.m_pointPos = n - scale;
    result.m_negative = negative;
    result.Normalize();
    return result;
}

bool Decimal::Parse(const char* text, std::size_t length)
{
    *this = Decimal();
    std::size_t i = 0;
    while (i < length && IsBlank(text[i])) {
        ++i;
    }
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        m_negative = text[i] == '-';
        ++i;
    }
    bool sawDigit = false;
    bool afterPoint = false;
    for (; i < length; ++i) {
        char c = text[i];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!IsDigit(c)) {
            break;
        }
        sawDigit = true;
        // In "0.0012" the two zeros after the point bring m_pointPos to -2, and the digits 1 and 2
        // then mean 0.12 * 10^-2.
        if (m_count == 0 && c == '0') {
            // Leading zeros carry no digit; after the point they move it.
            if (afterPoint) {
                --m_pointPos;
            }
            continue;
        }
        if (m_count < MAX_DIGITS) {
            m_digits[m_count++] = static_cast<char>(c - '0');
        } else if (c != '0') {
            m_inexact = true;
        }
        // Also counts whole digits beyond MAX_DIGITS that are not stored, so the magnitude stays
        // right when precision is lost.
        if (!afterPoint) {
            ++m_pointPos;
        }
    }
    if (!sawDigit) {
        return false;
    }
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < length && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        if (i >= length || !IsDigit(text[i])) {
            return false;
        }
        int exponent = 0;
        for (; i < length && IsDigit(text[i]); ++i) {
            // Once the limit is reached further digits are skipped, so the exponent is at most
            // 9999999.
            if (exponent < EXPONENT_LIMIT) {
                exponent = exponent * 10 + (text[i] - '0');
            }
        }
        m_pointPos += negativeExponent ? -exponent : exponent;
    }
    while (i < length && IsBlank(text[i])) {
        ++i;
    }
    if (i != length) {
        return false;
    }
    Normalize();
    return true;
}

bool Decimal::RoundToScale(int scale)
{
    // The sum is the number of leading digits to keep: 12.345 at scale 2 has m_pointPos 2 and
    // keeps 4 digits, giving 12.35.
    return DropDigitsFrom(m_pointPos + scale, true);
}

bool Decimal::TruncateToScale(int scale)
{
    return DropDigitsFrom(m_pointPos + scale, false);
}

bool Decimal::DropDigitsFrom(int keep, bool roundHalfUp)
{
    // Nothing stored is cut, but digits that Parse could not store still count as dropped.
    if (keep >= m_count) {
        return m_inexact;
    }
    // The last stored digit is nonzero, so cutting any stored digit loses a nonzero one.
    bool dropped = m_count > 0;
    // The first place cut is a zero before the stored digits, so even rounding gives zero: 0.04 at
    // scale 0 has keep -1.
    if (keep < 0) {
        m_count = 0;
        Normalize();
        return dropped;
    }
    bool roundUp = roundHalfUp && m_digits[keep] >= 5;
    m_count = keep;
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && m_digits[i] == 9) {
            m_digits[i--] = 0;
        }
        // The carry ran past the first digit, or no digit was kept: 9.99 at scale 1 becomes 10,
        // and 0.5 at scale 0 becomes 1.
        if (i < 0) {
            m_digits[0] = 1;
            m_count = 1;
            ++m_pointPos;
        } else {
            ++m_digits[i];
        }
    }
    m_inexact = false;
    Normalize();
    return dropped;
}

void Decimal::Normalize()
{
    while (m_count > 0 && m_digits[m_count - 1] == 0) {
        --m_count;
    }
    if (m_count == 0) {
        m_pointPos = 0;
    }
}

bool Decimal::ToUnsigned128(unsigned __int128& magnitude) const
{
    return ToUnscaled(0, magnitude);
}

bool Decimal::ToUnscaled(int scale, unsigned __int128& magnitude) const
{
    magnitude = 0;
    if (m_count == 0) {
        return true;
    }
    // The number of digits the scaled integer has: 12.5 at scale 2 has digits 125 and shiftedPoint
    // 4, giving 1250. More stored digits than that would leave a fraction. The upper limit also
    // keeps huge exponents out of the loop.
    long shiftedPoint = static_cast<long>(m_pointPos) + scale;
    if (m_count > shiftedPoint || shiftedPoint > MAX_UINT128_DIGITS) {
        return false;
    }
    const unsigned __int128 max = ~static_cast<unsigned __int128>(0);
    for (long i = 0; i < shiftedPoint; ++i) {
        unsigned digit = i < m_count ? static_cast<unsigned>(m_digits[i]) : 0;
        // Tests before multiplying, since unsigned 128-bit arithmetic would wrap silently.
        if (magnitude > (max - digit) / 10) {
            return false;
        }
        magnitude = magnitude * 10 + digit;
    }
    return true;
}

bool Decimal::ToDouble(double& value) const
{
    if (m_count == 0) {
        // Keeps the sign of a negative zero, which IsNegative does not report.
        value = m_negative ? -0.0 : 0.0;
        return true;
    }
    char text[MAX_DIGITS + 32];
    std::size_t n = 0;
    text[n++] = m_negative ? '-' : '+';
    text[n++] = '0';
    text[n++] = '.';
    for (int i = 0; i < m_count; ++i) {
        text[n++] = static_cast<char>('0' + m_digits[i]);
    }
    // Writes the stored form directly, such as "+0.125e2" for 12.5, and leaves the rounding to
    // strtod. Overflow there yields an infinity, which the final test refuses.
    std::snprintf(text + n, sizeof(text) - n, "e%d", m_pointPos);
    value = std::strtod(text, nullptr);
    return std::isfinite(value);
}

std::size_t Decimal::Format(char* out, std::size_t capacity, int minFraction) const
{
    int whole = WholeDigits();
    int leadingFractionZeros = m_pointPos < 0 ? -m_pointPos : 0;
    int significantFraction = FractionDigits();
    int fraction = significantFraction > minFraction ? significantFraction : minFraction;
    std::size_t needed = (IsNegative() ? 1 : 0) + (whole > 0 ? whole : 1) +
                         (fraction > 0 ? 1 + static_cast<std::size_t>(fraction) : 0);
    // Checked before any write, so out is untouched on failure; 0 is unambiguous because the
    // shortest text is "0".
    if (needed + 1 > capacity) {
        return 0;
    }
    std::size_t n = 0;
    if (IsNegative()) {
        out[n++] = '-';
    }
    if (whole == 0) {
        out[n++] = '0';
    }
    for (int i = 0; i < whole; ++i) {
        // Places past the stored digits are zeros that Normalize removed: 100 is stored as digit 1
        // with m_pointPos 3.
        out[n++] = static_cast<char>('0' + (i < m_count ? m_digits[i] : 0));
    }
    if (fraction > 0) {
        out[n++] = '.';
        for (int i = 0; i < leadingFractionZeros; ++i) {
            out[n++] = '0';
        }
        for (int i = whole; i < m_count; ++i) {
            out[n++] = static_cast<char>('0' + m_digits[i]);
        }
        for (int i = significantFraction; i < fraction; ++i) {
            out[n++] = '0';
        }
    }
    out[n] = '\0';
    return n;
}

}  // namespace Kit
