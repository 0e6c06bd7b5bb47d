/*
 * Stores a setting in a std::variant and converts it on reading. Integer, boolean and double
 * readers first turn the stored value into text through ToText and then parse that text as the
 * type asked for. GetType casts the variant's index, so the order of the alternatives must match
 * the Type enum.
 */
#include "Variant.h"

#include "NumberConverter.h"

#include <type_traits>

namespace Kit {
namespace {

// The decimal text of a numeric alternative.
struct ToText {
    WString operator()(std::monostate) const { return WString(); }
    WString operator()(const WString& value) const { return value; }
    WString operator()(bool value) const { return WString(value ? "1" : "0"); }
    // Without this overload the template would take a double as a signed type and pass it on as an
    // integer, losing the fraction.
    WString operator()(double value) const { return NumberConverter::ConvertDouble64ToWString(value); }
    template <typename T> WString operator()(T value) const
    {
        if constexpr (std::is_signed_v<T>) {
            return NumberConverter::ConvertInt64ToWString(value);
        } else {
            return NumberConverter::ConvertUInt64ToWString(value);
        }
    }
};

} // namespace

Variant::Variant(const WString& value) : m_value(value)
{
}

// The header's const char* constructor keeps string literals away from here: a pointer converts to
// bool more readily than to WString.
Variant::Variant(bool value) : m_value(value)
{
}

Variant::Variant(int16_t value) : m_value(value)
{
}

Variant::Variant(uint16_t value) : m_value(value)
{
}

Variant::Variant(int32_t value) : m_value(value)
{
}

Variant::Variant(uint32_t value) : m_value(value)
{
}

Variant::Variant(int64_t value) : m_value(value)
{
}

Variant::Variant(uint64_t value) : m_value(value)
{
}

Variant::Variant(double value) : m_value(value)
{
}

WString Variant::GetWStringValue() const
{
    return std::visit(ToText(), m_value);
}

std::string Variant::GetStringValue() const
{
    return GetWStringValue().GetAsUTF8();
}

// Numbers are read through their text, so that every alternative gets the same range checks.
template <typename T> T Variant::GetInteger() const
{
    // A stored int32_t of 70000 becomes "70000" and meets the 16-bit converter's range check when
    // read as int16_t, instead of being cut by a cast.
    std::string text = GetStringValue();
    if constexpr (std::is_same_v<T, int16_t>) {
        return NumberConverter::ConvertStringToInt16(text, true);
    } else if constexpr (std::is_same_v<T, uint16_t>) {
        return NumberConverter::ConvertStringToUInt16(text, true);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return NumberConverter::ConvertStringToInt32(text, true);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        return NumberConverter::ConvertStringToUInt32(text, true);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        return NumberConverter::ConvertStringToInt64(text, true);
    } else {
        // Takes each T not named above, so a further integer type needs its own branch.
        return NumberConverter::ConvertStringToUInt64(text, true);
    }
}

bool Variant::GetBoolValue() const
{
    return GetInteger<int64_t>() != 0;
}

int16_t Variant::GetInt16Value() const
{
    return GetInteger<int16_t>();
}

uint16_t Variant::GetUInt16Value() const
{
    return GetInteger<uint16_t>();
}

int32_t Variant::GetInt32Value() const
{
    return GetInteger<int32_t>();
}

uint32_t Variant::GetUInt32Value() const
{
    return GetInteger<uint32_t>();
}

int64_t Variant::GetInt64Value() const
{
    return GetInteger<int64_t>();
}

uint64_t Variant::GetUInt64Value() const
{
    return GetInteger<uint64_t>();
}

double Variant::GetDoubleValue() const
{
    // A stored double makes a round trip through decimal text, so its precision depends on what
    // ConvertDouble64ToWString writes.
    return NumberConverter::ConvertStringToDouble(GetStringValue(), true);
}

} // namespace Kit
