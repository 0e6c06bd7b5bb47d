/*
 * Holds exact numbers whose text is checked at fetch but parsed only when the binary value is
 * asked for.
 */
#include "KExactNumericType.h"

#include "KConstants.h"
#include "KTextForms.h"

namespace Kestova {

KExactNumericType::KExactNumericType(Kit::SqlTypeMetadata* metadata)
    : KBaseDataType(metadata, sizeof(Kit::TDWExactNumericType), 0)
{
}

void KExactNumericType::ParseText() { m_value.Set(m_text, m_textLength, true); }

const char* KExactNumericType::TextOnlyValueState() const
{
    return IsNonFiniteNumberText(m_text, m_textLength) ? SQL_NUMERIC_VALUE_OUT_OF_RANGE : nullptr;
}

void KExactNumericType::CheckFetchedText()
{
    // Neither mark changes here, so the text stays pending and GetBuffer still parses it later.
    if (m_textPending && m_text != nullptr && TextOnlyValueState() == nullptr) {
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
    // The array passes to this value, which later frees it with delete[]. PrepareOwnedText is not
    // used, hence the text capacity of 0.
    AdoptOwnedText(text, length);
}

} // namespace Kestova
