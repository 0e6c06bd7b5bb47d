#pragma once

#include <cstddef>
#include <cstdint>

namespace Kit {

// Reads a text of known length piece by piece, never past its end (the text need not be
// NUL-terminated). The value types parse their text forms with it.
class TextScanner {
public:
    TextScanner(const char* text, size_t length) : m_next(text ? text : ""), m_end(m_next + (text ? length : 0)) {}

    bool AtEnd() const { return m_next == m_end; }
    void SkipBlanks();
    // Consumes c when it is next.
    bool Accept(char c);
    // Consumes the word (without case) when it is next and ends there or at a blank.
    bool AcceptWord(const char* word);
    // Reads 1 to maxDigits decimal digits; false, reading nothing, when no digit is next.
    // More digits than maxDigits are read too, and then report tooLong.
    bool ReadNumber(size_t maxDigits, uint64_t& value, size_t& digitCount, bool& tooLong);
    // The same, for callers that need no digit count and treat too many digits as an error.
    bool ReadNumber(size_t maxDigits, uint64_t& value);
    // Consumes blanks, then true when nothing else is left.
    bool AtEndAfterBlanks();
    // True when the text, without trailing blanks, ends with the word (without case); the word
    // is then removed from the end together with the blanks before it.
    bool AcceptSuffix(const char* word);

private:
    const char* m_next;
    const char* m_end;
};

// 10 to the power (0 to 19).
uint64_t PowerOfTen(uint32_t exponent);

} // namespace Kit
