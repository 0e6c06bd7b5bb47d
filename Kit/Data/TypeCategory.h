#pragma once
// Classification of ODBC SQL and C type codes into the families that the
// conversion rules are written for.

#include <sql.h>
#include <sqlext.h>
#include <cstdint>

namespace Kit {

enum class TypeCategory : std::uint8_t {
    Unknown,
    Character,
    WideCharacter,
    Binary,
    Bit,
    Integer,
    ExactNumeric,
    ApproximateNumeric,
    Date,
    Time,
    Timestamp,
    YearMonthInterval,
    DaySecondInterval,
    Guid,  // SQL_C_GUID, and SQL_GUID for parameters, whose value is the GUID's canonical text
};

// Family of an SQL type code (SQL_CHAR ... SQL_INTERVAL_MINUTE_TO_SECOND).
TypeCategory CategoryOfSqlType(std::int16_t sqlType);

// Widest precision of a NUMERIC or DECIMAL the server declares (SQL_C_NUMERIC stays at 38).
constexpr std::int16_t MAX_SQL_NUMERIC_PRECISION = 1024;

// Family of a C type code (SQL_C_CHAR ... SQL_C_INTERVAL_MINUTE_TO_SECOND);
// SQL_C_DEFAULT is Unknown until it is resolved against an SQL type.
TypeCategory CategoryOfCType(std::int16_t cType);

bool IsIntervalCategory(TypeCategory category);

// The C type that SQL_C_DEFAULT stands for with a column of this SQL type.
std::int16_t DefaultCTypeOf(std::int16_t sqlType, bool isUnsigned);

// The SQL type code whose values a C type carries (SQL_C_SLONG -> SQL_INTEGER,
// SQL_C_UTINYINT -> SQL_TINYINT ...); intervals map onto themselves.
std::int16_t SqlTypeOfCType(std::int16_t cType);

// True for the unsigned C integer codes.
bool IsUnsignedCType(std::int16_t cType);

// Byte size of the fixed-size C types; 0 for character and binary buffers.
std::uint32_t FixedSizeOfCType(std::int16_t cType);

// The ODBC 3 date/time type codes for the ODBC 2 ones (9, 10, 11); others unchanged.
std::int16_t ConciseDateTimeType(std::int16_t type);

}  // namespace Kit
