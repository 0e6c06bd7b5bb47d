/*
 * Keeps a value in two forms, text and binary, and converts between them on demand. A new text
 * sets m_textPending, which GetBuffer settles by calling the subclass's ParseText. Handing out the
 * value sets m_textStale, which RefreshText settles by calling InitializeCharBuffer. Readers of
 * the text must therefore call RefreshText before GetText, and writers must ask GetBuffer for the
 * value again after a refresh. ReleaseText frees the text only when m_ownsText is set.
 */
#include "KBaseDataType.h"

#include "ErrorException.h"
#include "KConstants.h"
#include "KText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Kestova {

KBaseDataType::KBaseDataType(Kit::SqlTypeMetadata* metadata, uint32_t dataLength, uint64_t textCapacity)
    : Kit::SqlData(metadata),
      m_text(nullptr),
      m_textLength(0),
      m_textCapacity(textCapacity),
      m_ownsText(false),
      m_textStale(false),
      m_textPending(false),
      m_ownedSize(0)
{
    SetDataLength(dataLength);
}

KBaseDataType::~KBaseDataType() { ReleaseText(); }

void* KBaseDataType::GetBuffer()
{
    if (m_textPending && m_text != nullptr) {
        if (const char* state = TextOnlyValueState()) {
            ThrowValueError(state, K_TEXT_ONLY_VALUE_MSGID(), CopyText());
        }
    }
    TakeValueForWriting();
    return GetValue();
}

// Parsing here also marks the text stale, so later character output is rebuilt: a date cell
// "2024-1-5" goes out zero-padded.
void KBaseDataType::CheckFetchedText()
{
    if (TextOnlyValueState() == nullptr) {
        TakeValueForWriting();
    }
}

void KBaseDataType::TakeValueForWriting()
{
    if (m_textPending && m_text != nullptr) {
        ParseText();
        m_textPending = false;
    } else {
        DropTextOnlyParts();
    }
    // Writes through the returned pointer cannot be seen, so even a caller that only reads makes
    // the text stale.
    m_textStale = true;
}

void KBaseDataType::SetBorrowedText(const char* text, uint64_t length)
{
    // An owned text is freed before the new pointer is stored, so the argument must not point into
    // it.
    ReleaseText();
    m_text = text;
    m_textLength = length;
    TakeNewText();
}

void KBaseDataType::SetOwnedText(char* text, uint64_t length)
{
    AdoptOwnedText(text, length);
    TakeNewText();
}

// A new text replaces whatever the value held: it is the one to parse and to show, so a stale
// mark left by an earlier value must not have it rebuilt from that value.
void KBaseDataType::TakeNewText()
{
    m_textPending = true;
    m_textStale = false;
}

void KBaseDataType::AdoptOwnedText(char* text, uint64_t length)
{
    ReleaseText();
    m_text = text;
    m_textLength = length;
    m_ownsText = true;
    // The array must have room for length + 1 characters, since PrepareOwnedText may hand it out
    // again for writing.
    m_ownedSize = length + 1;
}

void KBaseDataType::RefreshText()
{
    if (m_textStale) {
        // If the rebuild throws, the text stays stale and the next refresh tries again.
        InitializeCharBuffer();
        m_textStale = false;
        m_textPending = false;
    }
}

void KBaseDataType::ReleaseText()
{
    if (m_ownsText) {
        delete[] m_text;
    }
    m_text = nullptr;
    m_textLength = 0;
    m_ownsText = false;
    m_ownedSize = 0;
}

char* KBaseDataType::PrepareOwnedText(uint64_t length)
{
    // The size must exceed the length to leave room for the NUL: 14 characters hold a text of 13.
    // Callers set m_textLength themselves afterwards.
    if (m_ownsText && m_ownedSize > length) {
        return const_cast<char*>(m_text);
    }
    const uint64_t size = std::max(m_textCapacity, length + 1);
    char* buffer = new char[size];
    ReleaseText();
    m_text = buffer;
    m_ownsText = true;
    m_ownedSize = size;
    return buffer;
}

void KBaseDataType::FormatOwnedText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list measure;
    // The first vsnprintf uses up its argument list, so measuring works on a copy and the writing
    // pass keeps the original.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    char* buffer = PrepareOwnedText(static_cast<uint64_t>(length));
    std::vsnprintf(buffer, static_cast<size_t>(length) + 1, format, args);
    va_end(args);
    m_textLength = static_cast<uint64_t>(length);
}

void KBaseDataType::CopyToOwnedText(const char* text, uint64_t length)
{
    char* buffer = PrepareOwnedText(length);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    m_textLength = length;
}

void KBaseDataType::ThrowValueError(const char* sqlState, const Kit::WString& messageKey,
                                    const std::string& parameter)
{
    throw Kit::ErrorException(Kit::SQLState(sqlState), K_COMPONENT_ID, messageKey, {ToWideText(parameter.c_str())});
}

std::string KBaseDataType::CopyText() const
{
    const char* end = std::find(m_text, m_text + m_textLength, '\0');
    return std::string(m_text, end);
}

} // namespace Kestova
