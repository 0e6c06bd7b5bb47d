/*
 * Implements the integer types with one template that differs only in the width of the value and
 * the parser. Text is read by Parse and written back through a single 64-bit conversion.
 */
#pragma once

#include "KBaseDataType.h"
#include "NumberConverter.h"

#include <cstdint>

namespace Kestova {

// The integer values: T is the binary value, Parse the kit's strict parser for it.
template <typename T, T (*Parse)(const char*, size_t, bool)>
class KBaseIntType : public KBaseDataType {
public:
    explicit KBaseIntType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(T), TEXT_CAPACITY) {}

    void InitializeCharBuffer() override
    {
        // Asking for 20 characters guarantees the 21 that the converter is told it may fill, NUL
        // included. Widening to int64_t keeps the sign and value of the narrower types.
        char* buffer = PrepareOwnedText(TEXT_CAPACITY - 1);
        m_textLength = Kit::NumberConverter::ConvertToString(static_cast<int64_t>(m_value), buffer, TEXT_CAPACITY);
    }

protected:
    void ParseText() override { m_value = Parse(m_text, m_textLength, true); }
    void* GetValue() override { return &m_value; }

private:
    // "-9223372036854775808" and its NUL.
    static constexpr uint64_t TEXT_CAPACITY = 21;
    T m_value = 0;
};

using KTinyIntType = KBaseIntType<int8_t, Kit::NumberConverter::ConvertStringToInt8>;
using KSmallIntType = KBaseIntType<int16_t, Kit::NumberConverter::ConvertStringToInt16>;
using KIntType = KBaseIntType<int32_t, Kit::NumberConverter::ConvertStringToInt32>;
using KBigIntType = KBaseIntType<int64_t, Kit::NumberConverter::ConvertStringToInt64>;

} // namespace Kestova
