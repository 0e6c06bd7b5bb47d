#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kit {

// A date and time of day (see TDWDate and TDWTime); the fraction is in nanoseconds.
struct TDWTimestamp {
    int16_t Year = 1900;
    uint16_t Month = 1;
    uint16_t Day = 1;
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint32_t Fraction = 0;

    // Parses "[-]YYYY-MM-DD[ HH:MM:SS[.fffffffff]]", optionally followed by "BC", blanks allowed
    // around it; a date alone is midnight. Reads at most length bytes. A text not of that form
    // is 22007, a date or time out of range 22008. On failure the value is unchanged: it throws
    // ErrorException when asked to, else returns false.
    bool Set(const char* text, size_t length, bool throwOnError);

    bool IsValid() const;
    // "YYYY-MM-DD HH:MM:SS" and the fraction as TDWTime::ToString writes it.
    std::string ToString(int32_t fractionDigits = -1) const;
};

} // namespace Kit
