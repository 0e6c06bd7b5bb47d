#pragma once

#include <cstdint>
#include <string>

namespace testserver {

// PostgreSQL's text of an interval (IntervalStyle sql_standard) in the form the Kestova server
// sends for a column of the interval type the type modifier gives: only the fields of that
// range, the leading one unbounded and the others two digits ("3 04:05", "36:00", "5:07.25",
// "1-2", "9"), a leading "-" for a negative value. Months count as 30 days in a day-to-second
// range, as a PostgreSQL interval with months cannot be anything else there.
std::string kestovaIntervalText(const std::string& pgText, int32_t pgTypmod);

}  // namespace testserver
