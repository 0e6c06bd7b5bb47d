#pragma once

#include "TextScanner.h"
#include "ValueTextError.h"

#include <cstdint>
#include <string>

namespace Kit {

// The date and time parts shared by the date, time and timestamp text forms.

// "[-]Y-M-D": year of 1 to 9 digits (checked later), month and day of 1 or 2 digits.
ParseOutcome ScanDate(TextScanner& scanner, int64_t& year, uint16_t& month, uint16_t& day);

// "H:M:S[.f]": 1 or 2 digits each, a fraction of 1 to 9 digits, returned in nanoseconds.
ParseOutcome ScanTime(TextScanner& scanner, uint16_t& hour, uint16_t& minute, uint16_t& second, uint32_t& fraction);

// Range checks: years -9999 to 9999, real calendar days (proleptic Gregorian), hours 0-23,
// minutes and seconds 0-59, fractions below one second.
bool IsValidDate(int64_t year, uint16_t month, uint16_t day);
bool IsValidTime(uint16_t hour, uint16_t minute, uint16_t second, uint32_t fraction);

// Days of the month in the year; 0 for a month outside 1-12.
uint16_t DaysInMonth(int64_t year, uint16_t month);

// "YYYY-MM-DD", with "-" before a negative year.
std::string FormatDate(int64_t year, uint16_t month, uint16_t day);
// "HH:MM:SS", then "." and the fraction: digits < 0 writes the fraction without trailing zeros
// (nothing when it is 0); 0 to 9 writes exactly that many digits, truncated.
std::string FormatTime(uint16_t hour, uint16_t minute, uint16_t second, uint32_t fraction, int32_t digits);

} // namespace Kit
