#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kit {

// A calendar date (proleptic Gregorian) with years -9999 to 9999; a negative year is a year BC.
struct TDWDate {
    int16_t Year = 1900;
    uint16_t Month = 1;
    uint16_t Day = 1;

    // Parses "[-]YYYY-MM-DD", optionally followed by "BC" (which negates the year), blanks
    // allowed around it; reads at most length bytes. A text not of that form is 22007, a date
    // that does not exist or a year out of range 22008. On failure the date is unchanged: it
    // throws ErrorException when asked to, else returns false.
    bool Set(const char* text, size_t length, bool throwOnError);

    bool IsValid() const;
    // "YYYY-MM-DD", with "-" before a negative year.
    std::string ToString() const;

    // Days of the month in the year; 0 for a month outside 1-12.
    static uint16_t GetNumberDays(int64_t year, uint16_t month);
};

} // namespace Kit
