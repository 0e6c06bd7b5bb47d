/*
 * Pins down how server type ids and type modifiers become ODBC types and column metadata. A type
 * id gives the SQL type, the field bits of an interval's modifier narrow it to a concrete interval
 * type, and the same modifier then supplies length, precision and scale. Each test runs a table of
 * cases through one static function of KTypeUtilities.
 */
#include "KTypeUtilities.h"

#include <gtest/gtest.h>

#include <sqlext.h>

namespace {

using Kestova::KTypeUtilities;

// Each field is a single bit above the low 16, which leaves those free for the seconds precision:
// HOUR | MINUTE | SECOND | 3 means hour to second with 3 digits.
constexpr int32_t HOUR = 0x4000000, MINUTE = 0x8000000, SECOND = 0x10000000;
constexpr int32_t DAY = 0x80000, MONTH = 0x20000, YEAR = 0x40000;

TEST(TypeMappingTest, EveryServerTypeMapsToItsSqlType)
{
    // The flag passed to GetSqlTypeID changes the result just for the character types 8, 9 and
    // 115, which turn from wide to narrow. An id without a mapping, such as 999999, reads as
    // SQL_VARCHAR with either flag.
    struct Case {
        uint64_t oid;
        int16_t wide;
        int16_t asChar;
    };
    const Case cases[] = {
        {2, SQL_BIGINT, SQL_BIGINT},
        {6, SQL_BIGINT, SQL_BIGINT},
        {5, SQL_BIT, SQL_BIT},
        {7, SQL_FLOAT, SQL_FLOAT},
        {8, SQL_WCHAR, SQL_CHAR},
        {9, SQL_WVARCHAR, SQL_VARCHAR},
        {10, SQL_TYPE_DATE, SQL_TYPE_DATE},
        {11, SQL_TYPE_TIME, SQL_TYPE_TIME},
        {15, SQL_TYPE_TIME, SQL_TYPE_TIME},
        {12, SQL_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP},
        {13, SQL_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP},
        {14, SQL_INTERVAL, SQL_INTERVAL},
        {114, SQL_INTERVAL, SQL_INTERVAL},
        {16, SQL_NUMERIC, SQL_NUMERIC},
        {17, SQL_VARBINARY, SQL_VARBINARY},
        {115, SQL_WLONGVARCHAR, SQL_LONGVARCHAR},
        {116, SQL_LONGVARBINARY, SQL_LONGVARBINARY},
        {117, SQL_BINARY, SQL_BINARY},
        {3, SQL_VARCHAR, SQL_VARCHAR},
        {999999, SQL_VARCHAR, SQL_VARCHAR},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KTypeUtilities::GetSqlTypeID(c.oid, false), c.wide) << "oid " << c.oid;
        EXPECT_EQ(KTypeUtilities::GetSqlTypeID(c.oid, true), c.asChar) << "oid " << c.oid << " as char";
    }
}

TEST(TypeMappingTest, IntervalFieldBitsChooseTheIntervalType)
{
    struct Case {
        int32_t fields;
        int16_t type;
    };
    // The last two rows carry no field bit, 0xFFFF being all precision, and fall back to
    // SQL_INTERVAL_DAY.
    const Case cases[] = {
        {DAY | HOUR | MINUTE | SECOND, SQL_INTERVAL_DAY_TO_SECOND},
        {DAY | HOUR | MINUTE, SQL_INTERVAL_DAY_TO_MINUTE},
        {DAY | HOUR, SQL_INTERVAL_DAY_TO_HOUR},
        {HOUR | MINUTE | SECOND, SQL_INTERVAL_HOUR_TO_SECOND},
        {HOUR | MINUTE, SQL_INTERVAL_HOUR_TO_MINUTE},
        {HOUR, SQL_INTERVAL_HOUR},
        {YEAR | MONTH, SQL_INTERVAL_YEAR_TO_MONTH},
        {YEAR, SQL_INTERVAL_YEAR},
        {MINUTE | SECOND, SQL_INTERVAL_MINUTE_TO_SECOND},
        {SECOND, SQL_INTERVAL_SECOND},
        {MONTH, SQL_INTERVAL_MONTH},
        {MINUTE, SQL_INTERVAL_MINUTE},
        {DAY, SQL_INTERVAL_DAY},
        {0, SQL_INTERVAL_DAY},
        {-1 & 0xFFFF, SQL_INTERVAL_DAY},
    };
    for (const Case& c : cases) {
        // The added 3 fills precision bits, which must not influence the chosen type.
        EXPECT_EQ(KTypeUtilities::GetConcreteIntervalSqlType(c.fields | 3), c.type) << std::hex << c.fields;
    }
}

TEST(TypeMappingTest, TypeModifiersGiveLengthPrecisionAndScale)
{
    // Character lengths and numeric modifiers include an offset of 4: 24 gives length 20, and ((10
    // << 16) | 2) + 4 gives precision 10 and scale 2. A timestamp's modifier is its precision as
    // it stands. With -1 the type's default applies.
    struct Case {
        int16_t type;
        int32_t typeModifier;
        uint64_t length;
        int16_t precision;
        int16_t scale;
    };
    // The fields a type does not set keep the sentinel values the metadata starts with here.
    const Case cases[] = {
        {SQL_VARCHAR, -1, 65000, -7, -7},
        {SQL_VARCHAR, 24, 20, -7, -7},
        {SQL_WCHAR, 14, 10, -7, -7},
        {SQL_VARBINARY, -1, 65000, -7, -7},
        {SQL_LONGVARCHAR, -1, 32000000, -7, -7},
        {SQL_WLONGVARCHAR, 1004, 1000, -7, -7},
        {SQL_LONGVARBINARY, -1, 32000000, -7, -7},
        {SQL_NUMERIC, -1, 77, 38, 15},
        {SQL_NUMERIC, ((10 << 16) | 2) + 4, 77, 10, 2},
        {SQL_NUMERIC, ((37 << 16) | 0) + 4, 77, 37, 0},
        {SQL_INTERVAL_HOUR_TO_SECOND, HOUR | MINUTE | SECOND | 3, 9, 3, -7},
        {SQL_INTERVAL_DAY_TO_SECOND, -1, 9, 6, -7},
        {SQL_INTERVAL_MINUTE_TO_SECOND, MINUTE | SECOND | 0, 9, 0, -7},
        {SQL_INTERVAL_SECOND, SECOND | 4, 9, 4, -7},
        {SQL_INTERVAL_YEAR_TO_MONTH, YEAR | MONTH, 9, -7, -7},
        {SQL_INTERVAL_DAY, -1, 9, -7, -7},
        {SQL_TYPE_TIMESTAMP, -1, 77, 6, -7},
        {SQL_TYPE_TIMESTAMP, 3, 77, 3, -7},
        {SQL_TYPE_DATE, 5, 77, -7, -7},
        {SQL_INTEGER, 5, 77, -7, -7},
    };
    for (const Case& c : cases) {
        Kit::SqlTypeMetadata metadata(c.type, false);
        // 77 and -7 match no value that SetMetadata is expected to set, so an untouched field can
        // be told from one set to 0.
        metadata.SetLengthOrIntervalPrecision(77);
        metadata.SetPrecision(-7);
        metadata.SetScale(-7);
        KTypeUtilities::SetMetadata(metadata, c.typeModifier);
        EXPECT_EQ(metadata.GetLengthOrIntervalPrecision(), c.length) << c.type << "/" << c.typeModifier;
        EXPECT_EQ(metadata.GetPrecision(), c.precision) << c.type << "/" << c.typeModifier;
        EXPECT_EQ(metadata.GetScale(), c.scale) << c.type << "/" << c.typeModifier;
    }
}

} // namespace
