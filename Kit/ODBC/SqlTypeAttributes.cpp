/*
 * Derives the sizes, precision, radix and literal quotes of a column from its SQL type metadata.
 * AttributesOf looks up the name by SQL type, then branches on the type category; the small
 * helpers supply digit counts, byte counts and the lengths of interval and fraction parts. Nothing
 * is kept between calls, and fields that a category does not set keep their zero or empty
 * defaults.
 */
#include "SqlTypeAttributes.h"

namespace Kit {
namespace {

struct TypeName {
  SQLSMALLINT type;
  const char* name;
};

const TypeName kTypeNames[] = {
    {SQL_CHAR, "CHAR"},
    {SQL_VARCHAR, "VARCHAR"},
    {SQL_LONGVARCHAR, "LONG VARCHAR"},
    {SQL_WCHAR, "WCHAR"},
    {SQL_WVARCHAR, "WVARCHAR"},
    {SQL_WLONGVARCHAR, "WLONGVARCHAR"},
    {SQL_BINARY, "BINARY"},
    {SQL_VARBINARY, "VARBINARY"},
    {SQL_LONGVARBINARY, "LONG VARBINARY"},
    {SQL_BIT, "BOOLEAN"},
    {SQL_TINYINT, "TINYINT"},
    {SQL_SMALLINT, "SMALLINT"},
    {SQL_INTEGER, "INTEGER"},
    {SQL_BIGINT, "BIGINT"},
    {SQL_NUMERIC, "NUMERIC"},
    {SQL_DECIMAL, "DECIMAL"},
    {SQL_REAL, "REAL"},
    {SQL_FLOAT, "FLOAT"},
    {SQL_DOUBLE, "DOUBLE PRECISION"},
    {SQL_TYPE_DATE, "DATE"},
    {SQL_TYPE_TIME, "TIME"},
    {SQL_TYPE_TIMESTAMP, "TIMESTAMP"},
    {SQL_INTERVAL_YEAR, "INTERVAL YEAR"},
    {SQL_INTERVAL_MONTH, "INTERVAL MONTH"},
    {SQL_INTERVAL_YEAR_TO_MONTH, "INTERVAL YEAR TO MONTH"},
    {SQL_INTERVAL_DAY, "INTERVAL DAY"},
    {SQL_INTERVAL_HOUR, "INTERVAL HOUR"},
    {SQL_INTERVAL_MINUTE, "INTERVAL MINUTE"},
    {SQL_INTERVAL_SECOND, "INTERVAL SECOND"},
    {SQL_INTERVAL_DAY_TO_HOUR, "INTERVAL DAY TO HOUR"},
    {SQL_INTERVAL_DAY_TO_MINUTE, "INTERVAL DAY TO MINUTE"},
    {SQL_INTERVAL_DAY_TO_SECOND, "INTERVAL DAY TO SECOND"},
    {SQL_INTERVAL_HOUR_TO_MINUTE, "INTERVAL HOUR TO MINUTE"},
    {SQL_INTERVAL_HOUR_TO_SECOND, "INTERVAL HOUR TO SECOND"},
    {SQL_INTERVAL_MINUTE_TO_SECOND, "INTERVAL MINUTE TO SECOND"},
};

const char* NameOf(SQLSMALLINT type) {
  for (const TypeName& entry : kTypeNames)
    if (entry.type == type) return entry.name;
  // A type outside the table gets an empty name rather than an error.
  return "";
}

// Digits of the integer types (the display adds a sign to the signed ones).
SQLULEN IntegerDigits(SQLSMALLINT type, bool isUnsigned) {
  switch (type) {
    case SQL_TINYINT:
      return 3;
    case SQL_SMALLINT:
      return 5;
    case SQL_INTEGER:
      return 10;
    default:
      // The largest signed 64-bit value, 9223372036854775807, has 19 digits, and the largest
      // unsigned one, 18446744073709551615, has 20. The narrower types need the same number either
      // way.
      return isUnsigned ? 20 : 19;
  }
}

SQLLEN IntegerOctets(SQLSMALLINT type) {
  switch (type) {
    case SQL_TINYINT:
      return 1;
    case SQL_SMALLINT:
      return 2;
    case SQL_INTEGER:
      return 4;
    default:
      return 8;
  }
}

// Characters of an interval literal after its leading field: "-MM", " HH", ":MM", ":SS".
SQLULEN IntervalTrailingChars(SQLSMALLINT type) {
  // Each field after the leading one takes a separator and two digits, three characters in all.
  // DAY TO SECOND has three such fields, " HH:MM:SS", hence 9.
  switch (type) {
    case SQL_INTERVAL_YEAR_TO_MONTH:
    case SQL_INTERVAL_DAY_TO_HOUR:
    case SQL_INTERVAL_HOUR_TO_MINUTE:
    case SQL_INTERVAL_MINUTE_TO_SECOND:
      return 3;
    case SQL_INTERVAL_DAY_TO_MINUTE:
    case SQL_INTERVAL_HOUR_TO_SECOND:
      return 6;
    case SQL_INTERVAL_DAY_TO_SECOND:
      return 9;
    default:
      return 0;
  }
}

bool HasSeconds(SQLSMALLINT type) {
  return type == SQL_INTERVAL_SECOND || type == SQL_INTERVAL_DAY_TO_SECOND || type == SQL_INTERVAL_HOUR_TO_SECOND ||
         type == SQL_INTERVAL_MINUTE_TO_SECOND;
}

// The fractional part of a time literal: a point and the digits, when there are digits.
SQLULEN FractionChars(SQLSMALLINT digits) { return digits > 0 ? static_cast<SQLULEN>(digits) + 1 : 0; }

// Takes column size, display size and octet length in that order; the first two have the same
// type, so swapping them would compile unnoticed.
void SetSizes(SqlTypeAttributes& a, SQLULEN columnSize, SQLULEN displaySize, SQLLEN octetLength) {
  a.columnSize = columnSize;
  a.displaySize = static_cast<SQLLEN>(displaySize);
  a.octetLength = octetLength;
}

}  // namespace

SqlTypeAttributes AttributesOf(const SqlTypeMetadata& type) {
  SqlTypeAttributes a;
  const SQLSMALLINT sqlType = type.GetSqlType();
  // The meaning depends on the category: a length for character and binary types, the digits of
  // the leading field for intervals.
  const auto length = static_cast<SQLULEN>(type.GetLengthOrIntervalPrecision());
  const SQLSMALLINT precision = type.GetPrecision();
  a.typeName = NameOf(sqlType);
  switch (type.GetCategory()) {
    case TypeCategory::Character:
      SetSizes(a, length, length, static_cast<SQLLEN>(length));
      a.literalQuote = "'";
      break;
    case TypeCategory::WideCharacter:
      // Two bytes are counted for each character: a length of 10 gives 20 octets.
      SetSizes(a, length, length, static_cast<SQLLEN>(length * 2));
      a.literalQuote = "'";
      break;
    case TypeCategory::Binary:
      // Each byte is displayed as two hexadecimal digits, so 16 bytes take 32 characters.
      SetSizes(a, length, length * 2, static_cast<SQLLEN>(length));
      break;
    case TypeCategory::Bit:
      SetSizes(a, 1, 1, 1);
      break;
    case TypeCategory::Integer: {
      const SQLULEN digits = IntegerDigits(sqlType, type.IsUnsigned());
      // A signed INTEGER has 10 digits, a display size of 11 with the sign, and 4 octets.
      SetSizes(a, digits, digits + (type.IsUnsigned() ? 0 : 1), IntegerOctets(sqlType));
      a.precision = static_cast<SQLSMALLINT>(digits);
      a.numPrecRadix = 10;
      break;
    }
    case TypeCategory::ExactNumeric:
      // The two extra characters are the sign and the decimal point: a precision of 10 gives a
      // display size of 12.
      SetSizes(a, static_cast<SQLULEN>(precision), static_cast<SQLULEN>(precision) + 2, precision + 2);
      a.precision = precision;
      a.decimalDigits = type.GetScale();
      a.numPrecRadix = 10;
      break;
    case TypeCategory::ApproximateNumeric:
      // Precision here counts the bits of the mantissa, hence the radix of 2 below, while the
      // column size counts decimal digits. SQL_FLOAT is treated like SQL_DOUBLE.
      if (sqlType == SQL_REAL) {
        SetSizes(a, 7, 14, 4);
        a.precision = 24;
      } else {
        SetSizes(a, 15, 24, 8);
        a.precision = 53;
      }
      a.numPrecRadix = 2;
      break;
    case TypeCategory::Date:
      SetSizes(a, 10, 10, sizeof(SQL_DATE_STRUCT));
      a.literalQuote = "'";
      break;
    case TypeCategory::Time:
      // "hh:mm:ss" takes 8 characters; with a precision of 3 the point and digits add 4, which
      // gives 12.
      SetSizes(a, 8 + FractionChars(precision), 8 + FractionChars(precision), sizeof(SQL_TIME_STRUCT));
      a.decimalDigits = a.precision = precision;
      a.literalQuote = "'";
      break;
    case TypeCategory::Timestamp:
      // "yyyy-mm-dd hh:mm:ss" takes 19 characters; a precision of 6 adds 7, which gives 26.
      SetSizes(a, 19 + FractionChars(precision), 19 + FractionChars(precision), sizeof(SQL_TIMESTAMP_STRUCT));
      a.decimalDigits = a.precision = precision;
      a.literalQuote = "'";
      break;
    case TypeCategory::YearMonthInterval:
    case TypeCategory::DaySecondInterval: {
      // An interval without a seconds field has no fraction, whatever precision its metadata
      // carries.
      const SQLSMALLINT fraction = HasSeconds(sqlType) ? precision : 0;
      // DAY TO SECOND with two leading digits and six fractional ones takes 2 + 9 + 7 = 18
      // characters, and 19 on display.
      const SQLULEN size = length + IntervalTrailingChars(sqlType) + FractionChars(fraction);
      SetSizes(a, size, size + 1, sizeof(SQL_INTERVAL_STRUCT));  // the display adds a sign
      a.decimalDigits = a.precision = fraction;
      break;
    }
    default:
      break;
  }
  return a;
}

}  // namespace Kit
