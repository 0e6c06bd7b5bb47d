/*
 * Classifies ODBC type codes and translates between SQL types and C types. The functions keep no
 * state and work by switching on the code, after ConciseDateTimeType has folded the older date and
 * time codes into the current ones. Interval codes are handled in one place for both SQL and C
 * types, and codes that nothing recognizes become Unknown. Other classes build on these answers:
 * the metadata constructors take their category from here, and a buffer's starting capacity comes
 * from FixedSizeOfCType.
 */
#include "TypeCategory.h"

#include <sqlucode.h>

namespace Kit {

namespace {

// Year-month and day-second intervals are separate families because a month has no fixed number of
// days, so a value of one cannot be expressed exactly in the other.
TypeCategory CategoryOfInterval(std::int16_t type)
{
    switch (type) {
    case SQL_INTERVAL_YEAR:
    case SQL_INTERVAL_MONTH:
    case SQL_INTERVAL_YEAR_TO_MONTH:
        return TypeCategory::YearMonthInterval;
    case SQL_INTERVAL_DAY:
    case SQL_INTERVAL_HOUR:
    case SQL_INTERVAL_MINUTE:
    case SQL_INTERVAL_SECOND:
    case SQL_INTERVAL_DAY_TO_HOUR:
    case SQL_INTERVAL_DAY_TO_MINUTE:
    case SQL_INTERVAL_DAY_TO_SECOND:
    case SQL_INTERVAL_HOUR_TO_MINUTE:
    case SQL_INTERVAL_HOUR_TO_SECOND:
    case SQL_INTERVAL_MINUTE_TO_SECOND:
        return TypeCategory::DaySecondInterval;
    default:
        return TypeCategory::Unknown;
    }
}

}  // namespace

TypeCategory CategoryOfSqlType(std::int16_t sqlType)
{
    // Folding first lets the cases below name only the SQL_TYPE_ codes; without it SQL_DATE would
    // end up as Unknown.
    switch (ConciseDateTimeType(sqlType)) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
        return TypeCategory::Character;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return TypeCategory::WideCharacter;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return TypeCategory::Binary;
    case SQL_BIT:
        return TypeCategory::Bit;
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return TypeCategory::Integer;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return TypeCategory::ExactNumeric;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return TypeCategory::ApproximateNumeric;
    case SQL_TYPE_DATE:
        return TypeCategory::Date;
    case SQL_TYPE_TIME:
        return TypeCategory::Time;
    case SQL_TYPE_TIMESTAMP:
        return TypeCategory::Timestamp;
    case SQL_GUID:
        return TypeCategory::Guid;
    default:
        // The unfolded code can be passed on because folding leaves interval codes unchanged.
        return CategoryOfInterval(sqlType);
    }
}

TypeCategory CategoryOfCType(std::int16_t cType)
{
    switch (ConciseDateTimeType(cType)) {
    case SQL_C_CHAR:
        return TypeCategory::Character;
    case SQL_C_WCHAR:
        return TypeCategory::WideCharacter;
    case SQL_C_BINARY:
        return TypeCategory::Binary;
    case SQL_C_BIT:
        return TypeCategory::Bit;
    // The smaller widths have three codes each: one without stated signedness, one signed and one
    // unsigned. The 8-byte width has only the last two.
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
        return TypeCategory::Integer;
    case SQL_C_NUMERIC:
        return TypeCategory::ExactNumeric;
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
        return TypeCategory::ApproximateNumeric;
    case SQL_C_TYPE_DATE:
        return TypeCategory::Date;
    case SQL_C_TYPE_TIME:
        return TypeCategory::Time;
    case SQL_C_TYPE_TIMESTAMP:
        return TypeCategory::Timestamp;
    case SQL_C_GUID:
        return TypeCategory::Guid;
    // SQL_C_DEFAULT is not a type of its own and gives Unknown here, so it has to be resolved
    // beforehand, for instance with DefaultCTypeOf.
    default:
        return CategoryOfInterval(cType);
    }
}

bool IsIntervalCategory(TypeCategory category)
{
    return category == TypeCategory::YearMonthInterval || category == TypeCategory::DaySecondInterval;
}

std::int16_t DefaultCTypeOf(std::int16_t sqlType, bool isUnsigned)
{
    switch (ConciseDateTimeType(sqlType)) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    // Exact numerics default to text, which can hold every digit of, say, a 38-digit decimal where
    // a double would round it.
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return SQL_C_CHAR;
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
        return SQL_C_WCHAR;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return SQL_C_BINARY;
    case SQL_BIT:
        return SQL_C_BIT;
    case SQL_TINYINT:
        return isUnsigned ? SQL_C_UTINYINT : SQL_C_STINYINT;
    case SQL_SMALLINT:
        return isUnsigned ? SQL_C_USHORT : SQL_C_SSHORT;
    case SQL_INTEGER:
        return isUnsigned ? SQL_C_ULONG : SQL_C_SLONG;
    case SQL_BIGINT:
        return isUnsigned ? SQL_C_UBIGINT : SQL_C_SBIGINT;
    // The names cross over here: SQL_REAL is the 4-byte type and pairs with SQL_C_FLOAT, while
    // SQL_FLOAT pairs with SQL_C_DOUBLE.
    case SQL_REAL:
        return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return SQL_C_DOUBLE;
    case SQL_TYPE_DATE:
        return SQL_C_TYPE_DATE;
    case SQL_TYPE_TIME:
        return SQL_C_TYPE_TIME;
    case SQL_TYPE_TIMESTAMP:
        return SQL_C_TYPE_TIMESTAMP;
    case SQL_GUID:
        return SQL_C_GUID;
    // Interval types keep their own code, and a type without a category falls back to text.
    default:
        // The interval C codes equal the interval SQL codes.
        return IsIntervalCategory(CategoryOfSqlType(sqlType)) ? sqlType : SQL_C_CHAR;
    }
}

// Signedness is lost on the way: SQL_C_ULONG gives SQL_INTEGER, and DefaultCTypeOf leads back to
// SQL_C_ULONG only if isUnsigned is passed as true.
std::int16_t SqlTypeOfCType(std::int16_t cType)
{
    switch (ConciseDateTimeType(cType)) {
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
        return SQL_TINYINT;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return SQL_SMALLINT;
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
        return SQL_INTEGER;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
        return SQL_BIGINT;
    case SQL_C_FLOAT:
        return SQL_REAL;
    case SQL_C_DOUBLE:
        return SQL_DOUBLE;
    // The remaining C codes, such as SQL_C_CHAR, SQL_C_NUMERIC and SQL_C_GUID, have the same value
    // as their SQL type, so the folded code is already the answer.
    default:
        return ConciseDateTimeType(cType);
    }
}

bool IsUnsignedCType(std::int16_t cType)
{
    // The codes without stated signedness, such as SQL_C_LONG, count as signed.
    return cType == SQL_C_UTINYINT || cType == SQL_C_USHORT || cType == SQL_C_ULONG ||
           cType == SQL_C_UBIGINT;
}

std::uint32_t FixedSizeOfCType(std::int16_t cType)
{
    switch (ConciseDateTimeType(cType)) {
    case SQL_C_BIT:
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
        return 1;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
        return 2;
    // These stand for 32-bit integers in ODBC, even on platforms where a C long has 8 bytes.
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT:
        return 4;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
    case SQL_C_DOUBLE:
        return 8;
    case SQL_C_NUMERIC:
        return sizeof(SQL_NUMERIC_STRUCT);
    case SQL_C_TYPE_DATE:
        return sizeof(SQL_DATE_STRUCT);
    case SQL_C_TYPE_TIME:
        return sizeof(SQL_TIME_STRUCT);
    case SQL_C_TYPE_TIMESTAMP:
        return sizeof(SQL_TIMESTAMP_STRUCT);
    case SQL_C_GUID:
        return sizeof(SQLGUID);
    // Character and binary types give 0 because their size depends on the application's buffer;
    // the capacity must then be set separately.
    default:
        return IsIntervalCategory(CategoryOfCType(cType)) ? sizeof(SQL_INTERVAL_STRUCT) : 0;
    }
}

// Maps the ODBC 2 codes to those of ODBC 3, for example SQL_DATE (9) to SQL_TYPE_DATE (91).
// Folding twice changes nothing. Pass concise types only: the verbose codes SQL_DATETIME and
// SQL_INTERVAL share the values 9 and 10 with SQL_DATE and SQL_TIME and would be taken for them.
std::int16_t ConciseDateTimeType(std::int16_t type)
{
    switch (type) {
    case SQL_DATE:
        return SQL_TYPE_DATE;
    case SQL_TIME:
        return SQL_TYPE_TIME;
    case SQL_TIMESTAMP:
        return SQL_TYPE_TIMESTAMP;
    default:
        return type;
    }
}

}  // namespace Kit
