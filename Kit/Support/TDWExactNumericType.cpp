#include "TDWExactNumericType.h"

#include "TextScanner.h"
#include "ValueTextError.h"

#include <cstring>

namespace Kit {
namespace {

using uint128 = unsigned __int128;

// 10^38, one more than the largest magnitude of 38 digits.
const uint128 MAGNITUDE_LIMIT = static_cast<uint128>(PowerOfTen(19)) * PowerOfTen(19);

// Appends digits to the magnitude; false when it would reach 39 digits.
bool AppendDigit(uint128& magnitude, char digit)
{
    magnitude = magnitude * 10 + static_cast<uint128>(digit - '0');
    return magnitude < MAGNITUDE_LIMIT;
}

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
    int64_t scale = 0;
    bool negative = false;
};

ParseOutcome ParseDigits(const char*& p, const char* end, ParsedNumber& number, bool fraction, size_t& digitCount)
{
    while (p < end && *p >= '0' && *p <= '9') {
        // Leading zeros take no room in the magnitude.
        if ((number.magnitude != 0 || *p != '0') && !AppendDigit(number.magnitude, *p)) {
            return ParseOutcome::OUT_OF_RANGE;
        }
        if (fraction) {
            ++number.scale;
        }
        ++digitCount;
        ++p;
    }
    return ParseOutcome::OK;
}

ParseOutcome ParseExponent(const char*& p, const char* end, ParsedNumber& number)
{
    bool negative = (p < end && *p == '-');
    if (p < end && (*p == '+' || *p == '-')) {
        ++p;
    }
    if (p == end) {
        return ParseOutcome::BAD_FORMAT;
    }
    int64_t exponent = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (exponent < 1000) {
            exponent = exponent * 10 + (*p - '0');
        }
    }
    number.scale += negative ? exponent : -exponent;
    return ParseOutcome::OK;
}

ParseOutcome Parse(const char* text, size_t length, ParsedNumber& number)
{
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
    ParseOutcome outcome = ParseDigits(p, end, number, false, digitCount);
    if (outcome == ParseOutcome::OK && p < end && *p == '.') {
        ++p;
        outcome = ParseDigits(p, end, number, true, digitCount);
    }
    if (outcome != ParseOutcome::OK) {
        return outcome;
    }
    if (digitCount == 0) {
        return ParseOutcome::BAD_FORMAT;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        outcome = ParseExponent(p, end, number);
    }
    if (outcome == ParseOutcome::OK && p != end) {
        outcome = ParseOutcome::BAD_FORMAT;
    }
    // A positive exponent beyond the written fraction multiplies the digits out.
    while (outcome == ParseOutcome::OK && number.scale < 0) {
        if (number.magnitude != 0 && !AppendDigit(number.magnitude, '0')) {
            return ParseOutcome::OUT_OF_RANGE;
        }
        ++number.scale;
    }
    if (outcome == ParseOutcome::OK && number.scale > TDWExactNumericType::MAX_PRECISION) {
        outcome = ParseOutcome::OUT_OF_RANGE;
    }
    return outcome;
}

} // namespace

bool TDWExactNumericType::Set(const char* text, size_t length, bool throwOnError)
{
    ParsedNumber number;
    if (!CheckParse(Parse(text, length, number), ValueFamily::NUMERIC, text, length, throwOnError)) {
        return false;
    }
    m_magnitude = number.magnitude;
    m_scale = static_cast<uint32_t>(number.scale);
    m_negative = number.negative && number.magnitude != 0;
    return true;
}

void TDWExactNumericType::Set(int64_t value)
{
    m_negative = value < 0;
    m_magnitude = m_negative ? static_cast<uint128>(0 - static_cast<uint64_t>(value)) : static_cast<uint128>(value);
    m_scale = 0;
}

uint32_t TDWExactNumericType::GetPrecision() const
{
    uint32_t digits = m_magnitude == 0 ? 1 : static_cast<uint32_t>(DigitsOf(m_magnitude).size());
    return digits > m_scale ? digits : m_scale;
}

double TDWExactNumericType::ToDouble() const
{
    double value = static_cast<double>(m_magnitude);
    for (uint32_t i = 0; i < m_scale; ++i) {
        value /= 10;
    }
    return m_negative ? -value : value;
}

std::string TDWExactNumericType::ToString(bool keepLeadingZero) const
{
    std::string digits = DigitsOf(m_magnitude);
    if (digits.size() <= m_scale) {
        digits.insert(0, m_scale - digits.size() + 1, '0');
    }
    std::string text = m_negative ? "-" : "";
    size_t integralDigits = digits.size() - m_scale;
    if (m_scale == 0) {
        return text + digits;
    }
    std::string integral = digits.substr(0, integralDigits);
    if (integral == "0" && !keepLeadingZero) {
        integral.clear();
    }
    return text + integral + "." + digits.substr(integralDigits);
}

char* TDWExactNumericType::ToCharArray(bool keepLeadingZero, size_t& length) const
{
    std::string text = ToString(keepLeadingZero);
    char* array = new char[text.size() + 1];
    std::memcpy(array, text.c_str(), text.size() + 1);
    length = text.size();
    return array;
}

} // namespace Kit
