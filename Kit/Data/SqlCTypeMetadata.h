#pragma once
// Type of an application buffer: the C type code, the buffer's capacity in
// bytes, the descriptor fields that shape SQL_C_NUMERIC and the interval and
// timestamp structures, and the encoding of SQL_C_WCHAR buffers.

#include "EncodingType.h"
#include "TypeMetadata.h"

#include <cstdint>

namespace Kit {

class SqlCTypeMetadata : public TypeMetadata {
public:
    // cType must already be resolved (not SQL_C_DEFAULT). The wide encoding is
    // ENC_UTF16 under unixODBC and ENC_UTF32 under iODBC.
    SqlCTypeMetadata(std::int16_t cType, EncodingType wideEncoding);

    std::int16_t GetCType() const { return m_cType; }
    bool IsUnsigned() const { return IsUnsignedCType(m_cType); }

    // Bytes the application buffer holds; fixed-size types start with their size.
    std::int64_t GetCapacity() const { return m_capacity; }
    void SetCapacity(std::int64_t capacity) { m_capacity = capacity; }

    EncodingType GetEncoding() const { return m_encoding; }
    // Bytes in one code unit of a wide buffer (2 or 4), 1 otherwise.
    std::uint32_t GetCodeUnitSize() const;

    // SQL_C_NUMERIC: total digits and digits after the point.
    std::int16_t GetPrecision() const { return m_precision; }
    void SetPrecision(std::int16_t precision) { m_precision = precision; }
    std::int16_t GetScale() const { return m_scale; }
    void SetScale(std::int16_t scale) { m_scale = scale; }

    // Intervals: digits of the leading field; fractional-second digits of
    // intervals with seconds.
    std::int16_t GetIntervalPrecision() const { return m_intervalPrecision; }
    void SetIntervalPrecision(std::int16_t precision) { m_intervalPrecision = precision; }
    std::int16_t GetSecondsPrecision() const { return m_secondsPrecision; }
    void SetSecondsPrecision(std::int16_t precision) { m_secondsPrecision = precision; }

private:
    std::int16_t m_cType;
    EncodingType m_encoding;
    std::int64_t m_capacity;
    std::int16_t m_precision;
    std::int16_t m_scale;
    std::int16_t m_intervalPrecision;
    std::int16_t m_secondsPrecision;
};

}  // namespace Kit
