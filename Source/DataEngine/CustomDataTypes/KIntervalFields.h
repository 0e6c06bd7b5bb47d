#pragma once

#include <cstdint>

namespace Kestova {

// The fields of a day-time interval as the server's text gives them; the fraction in units of the
// precision it was read with.
struct KIntervalFields {
    uint32_t day = 0;
    uint32_t hour = 0;
    uint32_t minute = 0;
    uint32_t second = 0;
    uint32_t fraction = 0;
    bool negative = false;
};

// The driver's own readers of the server's interval texts: runs of digits separated by single
// characters, with a leading "-" for a negative interval. They read at most the given length.

// DAY TO SECOND: "[-]D HH:MM:SS[.f]" or "[-]HH:MM:SS[.f]"; a separator other than a space, "."
// or ":" is invalid (22018). The fraction is scaled to the precision's digits.
KIntervalFields ParseDaySecondInterval(const char* text, uint64_t length, int precision);

// DAY TO HOUR, DAY TO MINUTE, HOUR TO MINUTE, HOUR TO SECOND and MINUTE TO SECOND (108, 109, 111,
// 112, 113): any non-digit separates fields, and what digits there are are read.
KIntervalFields ParseMultiFieldInterval(int16_t sqlType, const char* text, uint64_t length, int precision);

} // namespace Kestova
