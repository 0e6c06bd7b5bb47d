#pragma once
// Reading and writing the binary value of an SqlData in the conversions'
// plain forms, whatever class (the kit's or a driver's) holds it.

#include "Conversion/DateTimeParts.h"
#include "Conversion/Decimal.h"
#include "Conversion/IntervalParts.h"
#include "Conversion/NumberValue.h"
#include "SqlData.h"

namespace Kit {

DateTimeParts ReadDateTime(SqlData& data);
void WriteDateTime(const DateTimeParts& parts, SqlData& data);

IntervalParts ReadInterval(SqlData& data);
void WriteInterval(const IntervalParts& parts, SqlData& data);

// The number an SQL value holds: character types as numeric literals (false
// when the text is not one), bit, integer, exact and approximate numeric types,
// and single-field intervals.
bool ReadSqlNumber(SqlData& data, NumberValue& value);
// Stores a number into a bit, integer, exact or approximate numeric SQL value.
NumberFit WriteSqlNumber(const NumberValue& value, SqlData& data);

Decimal ReadExactNumeric(SqlData& data);
// With at least minFraction digits after the point; false when the value has
// more digits than the exact numeric type holds.
bool WriteExactNumeric(const Decimal& value, SqlData& data, int minFraction);

}  // namespace Kit
