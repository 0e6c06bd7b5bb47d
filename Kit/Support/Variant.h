#pragma once

#include "WString.h"

#include <cstdint>
#include <string>
#include <variant>

namespace Kit {

// A setting value (connection-string and odbc.ini settings): a wide string or a number.
// Readers convert between text and numbers; a text that is not a number of the asked type
// throws ErrorException (22018, or 22003 when out of range).
class Variant {
public:
    enum Type : int32_t {
        TYPE_NULL = 0,
        TYPE_WSTRING = 1,
        TYPE_BOOL = 2,
        TYPE_INT16 = 3,
        TYPE_UINT16 = 4,
        TYPE_INT32 = 5,
        TYPE_UINT32 = 6,
        TYPE_INT64 = 7,
        TYPE_UINT64 = 8,
        TYPE_DOUBLE = 9
    };

    Variant() = default;
    Variant(const WString& value);
    Variant(const char* utf8) : Variant(WString(utf8)) {}
    Variant(bool value);
    Variant(int16_t value);
    Variant(uint16_t value);
    Variant(int32_t value);
    Variant(uint32_t value);
    Variant(int64_t value);
    Variant(uint64_t value);
    Variant(double value);

    Type GetType() const { return static_cast<Type>(m_value.index()); }
    bool IsNull() const { return GetType() == TYPE_NULL; }

    // The value as text (numbers in decimal, booleans as "1" or "0"); the null value gives
    // the null string.
    WString GetWStringValue() const;
    // The same in UTF-8.
    std::string GetStringValue() const;

    bool GetBoolValue() const;
    int16_t GetInt16Value() const;
    uint16_t GetUInt16Value() const;
    int32_t GetInt32Value() const;
    uint32_t GetUInt32Value() const;
    int64_t GetInt64Value() const;
    uint64_t GetUInt64Value() const;
    double GetDoubleValue() const;

private:
    template <typename T> T GetInteger() const;

    std::variant<std::monostate, WString, bool, int16_t, uint16_t, int32_t, uint32_t, int64_t, uint64_t, double>
        m_value;
};

} // namespace Kit
