/*
 * Turns decimal text into a magnitude, a scale and a sign, and back again. Set runs Parse into a
 * local ParsedNumber, hands the outcome to CheckParse and only then copies the result to the
 * members; IsNumberText runs the same Parse but drops the digits. A magnitude stays in the 128-bit
 * integer up to 38 digits and moves to a digit string beyond that. UnscaledDigits hides this
 * difference from the precision, text and double conversions.
 */
#include "TDWExactNumericType.h"

#include "TextScanner.h"
#include "ValueTextError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace Kit {
namespace {

using uint128 = unsigned __int128;

// 10^38, one more than the largest magnitude of 38 digits.
const uint128 MAGNITUDE_LIMIT = static_cast<uint128>(PowerOfTen(19)) * PowerOfTen(19);

// Takes digits from the low end and puts each in front. The loop body runs once even for zero,
// which gives "0" rather than an empty text.
std::string DigitsOf(uint128 value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

struct ParsedNumber {
    uint128 magnitude = 0;
    std::string wideDigits;  // every digit once the magnitude passes 38 digits
    // Signed, because a positive exponent can take it below zero until Parse brings it back up to
    // 0.
    int64_t scale = 0;
    bool negative = false;

    bool IsZero() const { return magnitude == 0 && wideDigits.empty(); }
};

// Appends a digit to the magnitude, moving it to text when it would reach 39 digits.
void AppendDigit(ParsedNumber& number, char digit)
{
    if (!number.wideDigits.empty()) {
        number.wideDigits.push_back(digit);
        return;
    }
    // Below 10^37 one more digit stays below 10^38 (and the product cannot wrap).
    if (number.magnitude < MAGNITUDE_LIMIT / 10) {
        number.magnitude = number.magnitude * 10 + static_cast<uint128>(digit - '0');
        return;
    }
    // The magnitude has 38 digits at this point and is left as it was. From here on the text holds
    // the number, so wideDigits must be tested before magnitude is used.
    number.wideDigits = DigitsOf(number.magnitude);
    number.wideDigits.push_back(digit);
}

// KeepValue false only checks the form: the digits are counted, not kept.
template <bool KeepValue>
void ParseDigits(const char*& p, const char* end, ParsedNumber& number, bool fraction, size_t& digitCount)
{
    while (p < end && *p >= '0' && *p <= '9') {
        // Leading zeros take no room in the magnitude.
        if (KeepValue && (!number.IsZero() || *p != '0')) {
            AppendDigit(number, *p);
        }
        // Zeros that the magnitude skips still count here: "0.05" gives magnitude 5 with scale 2.
        if (fraction) {
            ++number.scale;
        }
        ++digitCount;
        ++p;
    }
}

ParseOutcome ParseExponent(const char*& p, const char* end, ParsedNumber& number)
{
    bool negative = (p < end && *p == '-');
    if (p < end && (*p == '+' || *p == '-')) {
        ++p;
    }
    // "1e" and "1e-" fail here. "1ex" gets through with an exponent of 0, but leaves p on the x,
    // which Parse then refuses.
    if (p == end) {
        return ParseOutcome::BAD_FORMAT;
    }
    int64_t exponent = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (exponent < 1000) {
            exponent = exponent * 10 + (*p - '0');
        }
    }
    // An exponent only moves the point: "1.5e-3" keeps magnitude 15, and its scale goes from 1 to
    // 4, which is 0.0015.
    number.scale += negative ? exponent : -exponent;
    return ParseOutcome::OK;
}

template <bool KeepValue>
ParseOutcome Parse(const char* text, size_t length, ParsedNumber& number)
{
    // Null text is treated as empty and fails below for having no digits.
    const char* p = text ? text : "";
    const char* end = p + (text ? length : 0);
    while (p < end && std::strchr(" \t\r\n", *p) != nullptr) {
        ++p;
    }
    while (end > p && std::strchr(" \t\r\n", end[-1]) != nullptr) {
        --end;
    }
    number.negative = (p < end && *p == '-');
    if (p < end && (*p == '+' || *p == '-')) {
        ++p;
    }
    size_t digitCount = 0;
    ParseDigits<KeepValue>(p, end, number, false, digitCount);
    if (p < end && *p == '.') {
        ++p;
        ParseDigits<KeepValue>(p, end, number, true, digitCount);
    }
    // The count covers both sides of the point, so "5." and ".5" pass while "." or a sign alone
    // does not.
    if (digitCount == 0) {
        return ParseOutcome::BAD_FORMAT;
    }
    ParseOutcome outcome = ParseOutcome::OK;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        outcome = ParseExponent(p, end, number);
    }
    if (outcome == ParseOutcome::OK && p != end) {
        outcome = ParseOutcome::BAD_FORMAT;
    }
    // A positive exponent beyond the written fraction multiplies the digits out.
    while (KeepValue && outcome == ParseOutcome::OK && number.scale < 0) {
        // For "1.5e3" the scale is 1 - 3 = -2, so two zeros turn 15 into 1500 at scale 0. Zero
        // takes no digits and stays a single 0.
        if (!number.IsZero()) {
            AppendDigit(number, '0');
        }
        ++number.scale;
    }
    return outcome;
}

} // namespace

bool TDWExactNumericType::Set(const char* text, size_t length, bool throwOnError)
{
    ParsedNumber number;
    if (!CheckParse(Parse<true>(text, length, number), ValueFamily::NUMERIC, text, length, throwOnError)) {
        return false;
    }
    m_magnitude = number.magnitude;
    m_wideDigits = std::move(number.wideDigits);
    m_scale = static_cast<uint32_t>(number.scale);
    // Zero has no sign: "-0.00" is stored as a positive 0 with scale 2.
    m_negative = number.negative && !number.IsZero();
    return true;
}

bool TDWExactNumericType::IsNumberText(const char* text, size_t length, bool throwOnError)
{
    ParsedNumber number;
    return CheckParse(Parse<false>(text, length, number), ValueFamily::NUMERIC, text, length, throwOnError);
}

void TDWExactNumericType::Set(int64_t value)
{
    m_negative = value < 0;
    // Negated as an unsigned number, because negating the smallest int64_t would overflow; it
    // gives the magnitude 9223372036854775808.
    m_magnitude = m_negative ? static_cast<uint128>(0 - static_cast<uint64_t>(value)) : static_cast<uint128>(value);
    m_scale = 0;
    // Digits left from an earlier wide value would otherwise still be taken as the number.
    m_wideDigits.clear();
}

uint32_t TDWExactNumericType::GetPrecision() const
{
    uint32_t digits = static_cast<uint32_t>(UnscaledDigits().size());
    // 0.05 has the single unscaled digit 5 but two places after the point, so its precision is 2.
    return digits > m_scale ? digits : m_scale;
}

double TDWExactNumericType::ToDouble() const
{
    // A double holds no more than 19 significant digits; the rest only scale it.
    const std::string digits = UnscaledDigits();
    const size_t kept = std::min<size_t>(digits.size(), 19);
    double value = 0;
    for (size_t i = 0; i < kept; ++i) {
        value = value * 10 + (digits[i] - '0');
    }
    // Dropped digits come back as a power of ten: 21 digits with scale 3 keep 19, so the exponent
    // is 2 - 3 = -1.
    const double exponent = static_cast<double>(digits.size() - kept) - static_cast<double>(m_scale);
    // Dividing by a positive power avoids multiplying by a fraction such as 0.1, which a double
    // cannot hold exactly.
    value = exponent >= 0 ? value * std::pow(10.0, exponent) : value / std::pow(10.0, -exponent);
    return m_negative ? -value : value;
}

std::string TDWExactNumericType::UnscaledDigits() const
{
    return m_wideDigits.empty() ? DigitsOf(m_magnitude) : m_wideDigits;
}

std::string TDWExactNumericType::ToString(bool keepLeadingZero) const
{
    std::string digits = UnscaledDigits();
    // Pads until one digit stands before the point: 5 with scale 2 becomes "005", which is split
    // below into "0" and "05".
    if (digits.size() <= m_scale) {
        digits.insert(0, m_scale - digits.size() + 1, '0');
    }
    std::string text = m_negative ? "-" : "";
    size_t integralDigits = digits.size() - m_scale;
    if (m_scale == 0) {
        return text + digits;
    }
    std::string integral = digits.substr(0, integralDigits);
    // Scale 0 has already returned, so a plain 0 keeps its digit whatever the flag says.
    if (integral == "0" && !keepLeadingZero) {
        integral.clear();
    }
    return text + integral + "." + digits.substr(integralDigits);
}

char* TDWExactNumericType::ToCharArray(bool keepLeadingZero, size_t& length) const
{
    std::string text = ToString(keepLeadingZero);
    char* array = new char[text.size() + 1];
    // The extra byte copied is the NUL that ends c_str(); the length handed back leaves it out.
    std::memcpy(array, text.c_str(), text.size() + 1);
    length = text.size();
    return array;
}

} // namespace Kit
