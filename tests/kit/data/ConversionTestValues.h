#pragma once
// Helpers of the conversion tables: setting SQL values and C buffers, and
// rendering both as text to compare with the tables' expectations.

#include "Conversion/DateTimeParts.h"
#include "Conversion/IntervalParts.h"
#include "SqlCData.h"
#include "SqlData.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KitDataTest {

using SqlSetter = std::function<void(Kit::SqlData&)>;

SqlSetter Text(const std::string& text);
SqlSetter Bytes(const std::vector<unsigned char>& bytes);
SqlSetter Integer(std::int64_t value);
SqlSetter Real(double value);
SqlSetter Numeric(const char* text);
SqlSetter Date(int year, unsigned month, unsigned day);
SqlSetter Time(unsigned hour, unsigned minute, unsigned second, std::uint32_t fraction = 0);
SqlSetter Timestamp(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                    std::uint32_t nanoseconds = 0);
// An interval value of the SQL type the value has.
SqlSetter Interval(bool negative, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0, std::uint32_t d = 0,
                   std::uint32_t nanoseconds = 0);
SqlSetter Null();

// The C buffer's content as text: strings as UTF-8, numbers in decimal,
// SQL_NUMERIC_STRUCT as its decimal value, structures as literals.
std::string RenderC(const Kit::SqlCData& data, const void* buffer);
// The SQL value as text in the same way.
std::string RenderSql(Kit::SqlData& data);

// Wide text in the given encoding, with its terminator.
std::vector<char> Wide(const std::string& utf8, Kit::EncodingType encoding);

}  // namespace KitDataTest
