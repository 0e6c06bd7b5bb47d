#pragma once

#include <cstddef>

namespace Kit {

// How parsing a value's text ended.
enum class ParseOutcome { OK, BAD_FORMAT, OUT_OF_RANGE };

// Which family of value a text was meant for; it picks the SQLSTATE and message of a failure.
enum class ValueFamily { DATETIME, INTERVAL, NUMERIC };

// True for OK. Otherwise throws ErrorException when asked to (22007/22008 for date-time values,
// 22018/22015 for intervals, 22018/22003 for numbers, with the text as parameter) or returns false.
bool CheckParse(ParseOutcome outcome, ValueFamily family, const char* text, size_t length, bool throwOnError);

} // namespace Kit
