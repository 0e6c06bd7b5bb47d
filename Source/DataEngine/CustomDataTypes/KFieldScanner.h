#pragma once

#include <cstdint>

namespace Kestova {

// Reads the numeric fields and separators of a date or time text in place, with the rules of the
// C library's formatted input for "%Nd", "%Nu", "%Ns", " " and literal characters: a number skips
// leading white space, takes an optional sign and at least one digit within its width; the text
// ends at its length or at its first NUL. No copy of the text and no locale lookups.
class KFieldScanner {
public:
    KFieldScanner(const char* text, uint64_t length);

    // The server's own forms, read without the general rules where they give the same: when the
    // rest of the text starts with exactly the form ('d' a digit, any other character itself),
    // stores the number of each run of digits into values and moves past it; else takes nothing.
    bool ReadExactForm(const char* form, uint32_t* values);
    // A signed number of at most width characters (sign included); false when none is there.
    bool ReadNumber(int width, long long& value);
    // The same number as the C library stores it into an unsigned short: negative values wrap.
    bool ReadUnsignedShort(int width, unsigned short& value);
    // The next character when it is the given one; false (nothing taken) otherwise.
    bool Take(char expected);
    void SkipSpace();
    // Skips white space and tells whether the text ends there.
    bool EndsAfterSpace();
    // Skips white space, then reads the leading digits of the next word of at most width
    // characters as a whole number; digitCount is how many there were.
    uint64_t ReadWordDigits(int width, int& digitCount);
    // Characters consumed so far.
    uint64_t Consumed() const { return static_cast<uint64_t>(m_position - m_text); }
    // The text up to its end, as the error messages quote it.
    const char* Text() const { return m_text; }
    uint64_t Length() const { return static_cast<uint64_t>(m_end - m_text); }
    // True when the text's last two characters are "BC", the server's mark of a year before Christ.
    bool EndsWithBC() const;

private:
    bool AtEnd() const { return m_position == m_end; }

    const char* m_text;
    const char* m_end;
    const char* m_position;
};

} // namespace Kestova
