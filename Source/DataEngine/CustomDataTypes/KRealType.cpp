/*
 * Holds a float read from text with strtod and printed back through the kit's number formatter.
 */
#include "KRealType.h"

#include "NumberConverter.h"

#include <cstdlib>

namespace Kestova {

namespace {
constexpr uint64_t TEXT_CAPACITY = 25;
}

KRealType::KRealType(Kit::SqlTypeMetadata* metadata) : KBaseDataType(metadata, sizeof(float), TEXT_CAPACITY) {}

void KRealType::ParseText() { m_value = static_cast<float>(std::strtod(CopyText().c_str(), nullptr)); }

void KRealType::InitializeCharBuffer()
{
    // A borrowed text is already the value's text, so it stays as it is instead of being printed
    // again from the float.
    if (m_text != nullptr && !m_ownsText) {
        return;
    }
    char* buffer = PrepareOwnedText(TEXT_CAPACITY - 1);
    m_textLength = Kit::NumberConverter::ConvertDouble32ToCharArray(m_value, buffer, TEXT_CAPACITY);
}

} // namespace Kestova
