/*
 * Moves a cursor through a text that it does not copy, so the text must outlive the scanner.
 * Callers chain the reads with && and stop at the first that fails. A failed ReadExactForm or Take
 * leaves the cursor in place, while a failed ReadNumber may already have skipped white space.
 * Text, Length and EndsWithBC look at the whole text, wherever the cursor is.
 */
#include "KFieldScanner.h"

#include <cstring>

namespace Kestova {

namespace {

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

KFieldScanner::KFieldScanner(const char* text, uint64_t length) : m_text(text), m_end(text), m_position(text)
{
    const void* nul = std::memchr(text, '\0', length);
    m_end = nul == nullptr ? text + length : static_cast<const char*>(nul);
}

void KFieldScanner::SkipSpace()
{
    while (!AtEnd() && IsSpace(*m_position)) {
        ++m_position;
    }
}

bool KFieldScanner::EndsAfterSpace()
{
    SkipSpace();
    return AtEnd();
}

// With "dddd-dd-dd", "2024-01-15" fills values with 2024, 1 and 15. The array needs a slot for
// each run of digits, and may be partly filled when the result is false.
bool KFieldScanner::ReadExactForm(const char* form, uint32_t* values)
{
    const char* cursor = m_position;
    uint32_t* value = values;
    bool inNumber = false;
    for (; *form != '\0'; ++form, ++cursor) {
        if (cursor == m_end) {
            return false;
        }
        if (*form != 'd') {
            if (*cursor != *form) {
                return false;
            }
            // Only a separator that ends a run of digits moves to the next slot, so two in a row
            // skip none.
            value += inNumber ? 1 : 0;
            inNumber = false;
            continue;
        }
        if (!IsDigit(*cursor)) {
            return false;
        }
        *value = (inNumber ? *value * 10 : 0) + static_cast<uint32_t>(*cursor - '0');
        inNumber = true;
    }
    m_position = cursor;
    return true;
}

bool KFieldScanner::ReadNumber(int width, long long& value)
{
    SkipSpace();
    // The sign counts towards the width: at width 5, "-0044-03" gives -44 and leaves "-03" to be
    // read.
    const char* limit = m_end - m_position > width ? m_position + width : m_end;
    const char* cursor = m_position;
    const bool negative = cursor < limit && *cursor == '-';
    if (cursor < limit && (*cursor == '-' || *cursor == '+')) {
        ++cursor;
    }
    if (cursor == limit || !IsDigit(*cursor)) {
        return false;
    }
    long long magnitude = 0;
    for (; cursor < limit && IsDigit(*cursor); ++cursor) {
        magnitude = magnitude * 10 + (*cursor - '0');
    }
    m_position = cursor;
    value = negative ? -magnitude : magnitude;
    return true;
}

bool KFieldScanner::ReadUnsignedShort(int width, unsigned short& value)
{
    long long number = 0;
    if (!ReadNumber(width, number)) {
        return false;
    }
    // "-1" becomes 65535, so callers must check the range themselves.
    value = static_cast<unsigned short>(static_cast<unsigned long long>(number));
    return true;
}

bool KFieldScanner::Take(char expected)
{
    if (AtEnd() || *m_position != expected) {
        return false;
    }
    ++m_position;
    return true;
}

// The count preserves leading zeros that the number loses: "050" gives 50 with 3 digits. A count
// of 0 tells a missing number from a zero.
uint64_t KFieldScanner::ReadWordDigits(int width, int& digitCount)
{
    SkipSpace();
    uint64_t value = 0;
    digitCount = 0;
    for (; digitCount < width && !AtEnd() && IsDigit(*m_position); ++digitCount, ++m_position) {
        value = value * 10 + static_cast<uint64_t>(*m_position - '0');
    }
    return value;
}

bool KFieldScanner::EndsWithBC() const { return m_end - m_text >= 2 && m_end[-2] == 'B' && m_end[-1] == 'C'; }

} // namespace Kestova
