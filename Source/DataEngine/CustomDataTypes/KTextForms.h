#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestova {

// True when the text's last two characters are "BC", the server's mark of a year before Christ.
bool EndsWithBC(const std::string& text);

// Writes value in decimal, zero-padded to at least width digits, and returns the end of what
// it wrote; "%0*u" without the printf machinery, for the date and time texts of every row.
char* WritePadded(char* out, uint32_t value, int width);

// Writes " BC" after a date of a negative year, as the server writes a year before Christ (a
// signed year would name the year before it in ISO 8601), and returns the end of what it wrote.
char* WriteEra(char* out, int year);

// printf into a string, for error parameters.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The fraction of a second whose digits start at the index, in nanoseconds (fewer than nine
// digits are scaled up, more are taken as read); the index moves past the digits.
uint32_t ReadNanoseconds(const std::string& text, size_t& index);

// The time zone that the rest of a time text holds ("+02", "-03:30", "+00:53:28", a trailing
// " BC" aside), or "" when the rest is not a zone.
std::string ZoneOf(const std::string& rest);

// A time of day's text with its fraction in microseconds when there is one, and its zone.
std::string TimeOfDayText(unsigned hour, unsigned minute, unsigned second, uint32_t nanoseconds,
                          const std::string& zone);

// The server's texts of values past every date ("infinity", "-infinity") and of numbers that are
// none ("NaN", "Infinity", "-Infinity"): the binary forms of dates and exact numbers cannot hold
// them, character data can.
bool IsInfiniteDateText(const char* text, uint64_t length);
bool IsNonFiniteNumberText(const char* text, uint64_t length);

// How much of a value's text a shortened copy must keep: all of it, but for the digits of a
// fraction at its end ("-12.345" keeps "-12", a date or "1.5e+20" keeps everything).
uint64_t WholePartLength(const char* text, uint64_t length);

// The value inside an ODBC date, time or timestamp escape ({d '...'}, {t '...'}, {ts '...'},
// blanks allowed, keyword in any case): text and length are narrowed to it. False, with both
// unchanged, when the text is not such an escape.
bool UnwrapDateTimeEscape(const char*& text, uint64_t& length);

} // namespace Kestova
