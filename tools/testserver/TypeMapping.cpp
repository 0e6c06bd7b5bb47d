/*
 * Translates type numbers between PostgreSQL and the client protocol with two switches, one for
 * each direction. toKestovaType also carries the type modifier over and sends intervals through
 * intervalType, which splits them into two types. The mappings are not inverse: several types
 * merge on the way, so a round trip may return a wider or different type.
 */
#include "TypeMapping.h"

namespace testserver {
namespace {

constexpr int32_t kIntervalFieldMask = 0x7FFF0000;
constexpr int32_t kYearMonthFields = 0x20000 | 0x40000;
constexpr int32_t kAnyPrecision = 0xFFFF;
constexpr int32_t kDefaultFractionDigits = 6;

KestovaType intervalType(int32_t typmod) {
    // This must come first: -1 has all bits set, and the masking below would turn it into a field
    // set with 6 digits.
    if (typmod == -1) return {kestova_oid::IntervalDaySecond, -1};
    int32_t fields = typmod & kIntervalFieldMask;
    int32_t precision = typmod & 0xFFFF;
    if (precision == kAnyPrecision) precision = kDefaultFractionDigits;
    // A field outside year and month makes it a day-second interval. With 0x6FFFF the fields are
    // 0x60000 and the precision 0xFFFF becomes 6, giving IntervalYearMonth with 0x60006.
    uint32_t oid = (fields & ~kYearMonthFields) == 0 ? kestova_oid::IntervalYearMonth : kestova_oid::IntervalDaySecond;
    return {oid, fields | precision};
}

}  // namespace

KestovaType toKestovaType(uint32_t pgOid, int32_t pgTypmod) {
    switch (pgOid) {
        case pg_oid::Bool: return {kestova_oid::Boolean, -1};
        case pg_oid::Int2:
        case pg_oid::Int4:
        case pg_oid::Int8:
        case pg_oid::Oid: return {kestova_oid::Integer, -1};
        case pg_oid::Float4:
        case pg_oid::Float8: return {kestova_oid::Float, -1};
        case pg_oid::Bpchar: return {kestova_oid::Char, pgTypmod};
        // A character modifier is the length plus 4, so one character is 5; Name below becomes a
        // Varchar of 128 with 132.
        case pg_oid::Char: return {kestova_oid::Char, 1 + 4};
        case pg_oid::Varchar: return {kestova_oid::Varchar, pgTypmod};
        case pg_oid::Name: return {kestova_oid::Varchar, 128 + 4};
        case pg_oid::Text: return {kestova_oid::LongVarchar, -1};
        case pg_oid::Date: return {kestova_oid::Date, -1};
        case pg_oid::Time: return {kestova_oid::Time, pgTypmod};
        case pg_oid::TimeTz: return {kestova_oid::TimeTz, pgTypmod};
        case pg_oid::Timestamp: return {kestova_oid::Timestamp, pgTypmod};
        case pg_oid::TimestampTz: return {kestova_oid::TimestampTz, pgTypmod};
        case pg_oid::Interval: return intervalType(pgTypmod);
        case pg_oid::Numeric: return {kestova_oid::Numeric, pgTypmod};
        case pg_oid::Bytea: return {kestova_oid::Varbinary, -1};
        // Types not listed are described as Varchar without a length limit.
        default: return {kestova_oid::Varchar, -1};
    }
}

uint32_t toPostgresType(uint32_t kestovaOid) {
    switch (kestovaOid) {
        case kestova_oid::Boolean: return pg_oid::Bool;
        // Integer stands for all the PostgreSQL integer types above, so parameters take the widest
        // one.
        case kestova_oid::Integer: return pg_oid::Int8;
        case kestova_oid::Float: return pg_oid::Float8;
        case kestova_oid::Char: return pg_oid::Bpchar;
        case kestova_oid::Varchar: return pg_oid::Varchar;
        case kestova_oid::Date: return pg_oid::Date;
        case kestova_oid::Time: return pg_oid::Time;
        case kestova_oid::Timestamp: return pg_oid::Timestamp;
        case kestova_oid::TimestampTz: return pg_oid::TimestampTz;
        case kestova_oid::IntervalDaySecond:
        case kestova_oid::IntervalYearMonth: return pg_oid::Interval;
        case kestova_oid::TimeTz: return pg_oid::TimeTz;
        case kestova_oid::Numeric: return pg_oid::Numeric;
        case kestova_oid::LongVarchar: return pg_oid::Text;
        // All three binary types become Bytea, which toKestovaType reports as Varbinary.
        case kestova_oid::Varbinary:
        case kestova_oid::LongVarbinary:
        case kestova_oid::Binary: return pg_oid::Bytea;
        default: return 0;
    }
}

}  // namespace testserver
