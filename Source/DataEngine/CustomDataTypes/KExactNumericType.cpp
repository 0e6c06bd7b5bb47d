#include "KExactNumericType.h"

namespace Kestova {

KExactNumericType::KExactNumericType(Kit::SqlTypeMetadata* metadata)
    : KBaseDataType(metadata, sizeof(Kit::TDWExactNumericType), 0)
{
}

void KExactNumericType::ParseText() { m_value.Set(m_text, m_textLength, true); }

void KExactNumericType::CheckFetchedText()
{
    if (m_textPending && m_text != nullptr) {
        Kit::TDWExactNumericType::IsNumberText(m_text, m_textLength, true);
    }
}

void KExactNumericType::InitializeCharBuffer()
{
    if (m_text != nullptr && !m_ownsText) {
        return;
    }
    size_t length = 0;
    char* text = m_value.ToCharArray(true, length);
    AdoptOwnedText(text, length);
}

} // namespace Kestova
