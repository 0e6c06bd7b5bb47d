/*
 * Derives a buffer's category, encoding and starting descriptor fields from its C type code, and
 * the width of a code unit from the encoding.
 */
#include "SqlCTypeMetadata.h"

namespace Kit {

// Defaults are ODBC's for a freshly bound application descriptor record.
SqlCTypeMetadata::SqlCTypeMetadata(std::int16_t cType, EncodingType wideEncoding)
    : TypeMetadata(CategoryOfCType(cType)),
      m_cType(cType),
      m_encoding(IsWideCharacterType() ? wideEncoding : ENC_UTF8),
      m_capacity(FixedSizeOfCType(cType)),
      m_precision(IsExactNumericType() ? 38 : 0),
      m_scale(0),
      m_intervalPrecision(2),
      m_secondsPrecision(6)
{
}

std::uint32_t SqlCTypeMetadata::GetCodeUnitSize() const
{
    switch (m_encoding) {
    case ENC_UTF16:
        return 2;
    case ENC_UTF32:
        return 4;
    // ENC_UTF8 ends here, the encoding the constructor gives to buffers that are not wide.
    default:
        return 1;
    }
}

}  // namespace Kit
