/*
 * Converts doubles with the kit's number converter, but keeps a borrowed text when a rebuild is
 * asked for.
 */
#include "KDoubleType.h"

#include "NumberConverter.h"

namespace Kestova {

namespace {
constexpr uint64_t TEXT_CAPACITY = 26;
}

KDoubleType::KDoubleType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(double), TEXT_CAPACITY) {}

void KDoubleType::ParseText() { m_value = Kit::NumberConverter::ConvertStringToDouble(m_text, m_textLength, true); }

void KDoubleType::InitializeCharBuffer()
{
    // Parsing a cell marks its text stale; returning here keeps the server's own digits instead of
    // writing the double anew.
    if (m_text != nullptr && !m_ownsText) {
        return;
    }
    char* buffer = PrepareOwnedText(TEXT_CAPACITY - 1);
    m_textLength = Kit::NumberConverter::ConvertDouble64ToCharArray(m_value, buffer, TEXT_CAPACITY);
}

} // namespace Kestova
