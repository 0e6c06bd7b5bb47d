#pragma once
// The queries the mock driver answers, each with canned results:
//   "SELECT NUMBERS <n>"  n rows of (id INTEGER, name VARCHAR(20), amount DOUBLE): id i from 1,
//                         name "row <i>" (NULL when i is a multiple of 10), amount i * 1.5
//   "SELECT TYPES"        a row with a value of every SQL type but the intervals, then a row
//                         of NULLs
//   "SELECT INTERVALS"    the same for two interval types
//   "SELECT LONG <n>"     one row: a LONGVARCHAR text of n characters, 'a' to 'z' over and over
//   "SELECT MIXED"        one row: a WLONGVARCHAR text of characters of one to four UTF-8 bytes
//                         (two of them outside the BMP) and a LONGVARBINARY of the bytes 00 to FF
//   "SELECT CONVERSIONS"  one row of values that do not all fit every C type (one cell the
//                         driver itself cannot deliver: 22008)
//   "SELECT LAST SETS"    a row for each parameter set that went through the last execution
//                         with parameters, its values joined by ", "
//   "UPDATE <n>"          a row count of n
//   "BATCH"               a row count of 2, "SELECT NUMBERS 3", a row count of 4
//   "LOST BATCH"          "SELECT NUMBERS 3", whose cursor fails to close (08S01, the connection
//                         lost), then a row count of 4
//   "FAIL"                prepares, and fails when executed (42S02)

#include "IResult.h"

#include <memory>
#include <string>
#include <vector>

namespace KitMock {

// Throws 42000 for any other text.
std::vector<std::unique_ptr<Kit::IResult>> CannedResults(const std::string& query);

// The first value of "SELECT LONG": the character at position i.
char LongTextChar(std::size_t i);

} // namespace KitMock
