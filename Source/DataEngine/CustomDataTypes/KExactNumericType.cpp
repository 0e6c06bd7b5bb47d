#include "KExactNumericType.h"

#include "TDWExactNumericType.h"

namespace Kestova {

KExactNumericType::KExactNumericType(Kit::SqlTypeMetadata* metadata)
    : KBaseDataType(metadata, sizeof(Kit::SqlExactNumericValue), 0)
{
}

void KExactNumericType::ParseText()
{
    Kit::TDWExactNumericType number;
    number.Set(m_text, m_textLength, true);
    m_value = Kit::SqlExactNumericValue::FromUnscaled(number.GetUnscaledMagnitude(),
                                                      static_cast<int>(number.GetScale()), number.IsNegative());
}

void KExactNumericType::InitializeCharBuffer()
{
    if (m_text != nullptr && !m_ownsText) {
        return;
    }
    // Sign, point, leading zero and every digit the value can hold, then grown if ever short.
    uint64_t size = Kit::Decimal::MAX_DIGITS + 4;
    for (;;) {
        char* buffer = PrepareOwnedText(size - 1);
        const size_t length = m_value.Format(buffer, size);
        if (length != 0) {
            m_textLength = length;
            return;
        }
        size *= 2;
    }
}

} // namespace Kestova
