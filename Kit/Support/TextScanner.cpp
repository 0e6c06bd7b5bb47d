/*
 * Walks a pointer pair over the text: reads move the start forward, and AcceptSuffix moves the end
 * back, which shortens the text for later calls. A failed accept leaves both where they were.
 */
#include "TextScanner.h"

#include <cstring>
#include <strings.h>

namespace Kit {
namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void TextScanner::SkipBlanks()
{
    while (m_next < m_end && IsBlank(*m_next)) {
        ++m_next;
    }
}

bool TextScanner::Accept(char c)
{
    if (m_next < m_end && *m_next == c) {
        ++m_next;
        return true;
    }
    return false;
}

bool TextScanner::AcceptWord(const char* word)
{
    size_t length = std::strlen(word);
    // The length test comes first, so the comparison stays within the text.
    if (static_cast<size_t>(m_end - m_next) < length || strncasecmp(m_next, word, length) != 0) {
        return false;
    }
    const char* after = m_next + length;
    if (after < m_end && !IsBlank(*after)) {
        return false;
    }
    m_next = after;
    return true;
}

bool TextScanner::ReadNumber(size_t maxDigits, uint64_t& value, size_t& digitCount, bool& tooLong)
{
    value = 0;
    digitCount = 0;
    tooLong = false;
    while (m_next < m_end && *m_next >= '0' && *m_next <= '9') {
        // Extra digits are consumed but not added: with maxDigits 2, "123" gives value 12,
        // digitCount 3 and tooLong. The value can't overflow while maxDigits is at most 19.
        if (digitCount < maxDigits) {
            value = value * 10 + static_cast<uint64_t>(*m_next - '0');
        } else {
            tooLong = true;
        }
        ++digitCount;
        ++m_next;
    }
    return digitCount > 0;
}

bool TextScanner::ReadNumber(size_t maxDigits, uint64_t& value)
{
    size_t digits = 0;
    bool tooLong = false;
    return ReadNumber(maxDigits, value, digits, tooLong) && !tooLong;
}

bool TextScanner::AtEndAfterBlanks()
{
    SkipBlanks();
    return AtEnd();
}

bool TextScanner::AcceptSuffix(const char* word)
{
    const char* end = m_end;
    while (end > m_next && IsBlank(end[-1])) {
        --end;
    }
    size_t length = std::strlen(word);
    // No blank is required before the word, so "15BC" matches as "15 BC" does.
    if (static_cast<size_t>(end - m_next) < length || strncasecmp(end - length, word, length) != 0) {
        return false;
    }
    m_end = end - length;
    while (m_end > m_next && IsBlank(m_end[-1])) {
        --m_end;
    }
    return true;
}

uint64_t PowerOfTen(uint32_t exponent)
{
    uint64_t result = 1;
    // 10^19 is the largest power that fits in 64 bits; a higher exponent also gives 10^19.
    for (uint32_t i = 0; i < exponent && i < 19; ++i) {
        result *= 10;
    }
    return result;
}

} // namespace Kit
