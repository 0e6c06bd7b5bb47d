#pragma once
// Type of an SQL value: the ODBC SQL type code and the descriptor fields that
// go with it (length, precision, scale, interval leading precision).

#include "TypeMetadata.h"

#include <cstdint>

namespace Kit {

class SqlTypeMetadata : public TypeMetadata {
public:
    SqlTypeMetadata(std::int16_t sqlType, bool isUnsigned);

    std::int16_t GetSqlType() const { return m_sqlType; }
    bool IsUnsigned() const { return m_isUnsigned; }

    // Character length or byte length for character and binary types, the
    // leading-field precision for intervals.
    std::uint64_t GetLengthOrIntervalPrecision() const { return m_lengthOrIntervalPrecision; }
    void SetLengthOrIntervalPrecision(std::uint64_t value) { m_lengthOrIntervalPrecision = value; }

    // Digits for exact numerics, fractional-second digits for time,
    // timestamp and intervals with seconds.
    std::int16_t GetPrecision() const { return m_precision; }
    void SetPrecision(std::int16_t precision) { m_precision = precision; }

    std::int16_t GetScale() const { return m_scale; }
    void SetScale(std::int16_t scale) { m_scale = scale; }

private:
    std::int16_t m_sqlType;
    bool m_isUnsigned;
    std::uint64_t m_lengthOrIntervalPrecision;
    std::int16_t m_precision;
    std::int16_t m_scale;
};

}  // namespace Kit
