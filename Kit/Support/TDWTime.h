#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kit {

// A time of day with a fraction of a second in nanoseconds.
struct TDWTime {
    uint16_t Hour = 0;
    uint16_t Minute = 0;
    uint16_t Second = 0;
    uint32_t Fraction = 0;

    // Parses "HH:MM:SS[.fffffffff]" (1 or 2 digits per field, up to 9 fraction digits), blanks
    // allowed around it; reads at most length bytes. A text not of that form is 22007; hours
    // above 23 (so 24:00:00 too), minutes or seconds above 59 are 22008. On failure the time is
    // unchanged: it throws ErrorException when asked to, else returns false.
    bool Set(const char* text, size_t length, bool throwOnError);

    bool IsValid() const;
    // "HH:MM:SS" and the fraction: fractionDigits < 0 writes it without trailing zeros (nothing
    // for 0); 0 to 9 writes exactly that many digits, truncated.
    std::string ToString(int32_t fractionDigits = -1) const;
};

} // namespace Kit
