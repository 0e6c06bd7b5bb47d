/*
 * Converts a bit to and from a text of one character.
 */
#include "KBitType.h"

namespace Kestova {

namespace {
constexpr uint64_t TEXT_CAPACITY = 2;
}

KBitType::KBitType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, 1, TEXT_CAPACITY) {}

// Only the first character counts: "01" reads as 0, an empty text as 1.
void KBitType::ParseText() { m_value = (m_textLength > 0 && m_text[0] == '0') ? 0 : 1; }

void KBitType::InitializeCharBuffer()
{
    char* buffer = PrepareOwnedText(1);
    buffer[0] = m_value ? '1' : '0';
    buffer[1] = '\0';
    m_textLength = 1;
    SetDataLength(1);
}

} // namespace Kestova
