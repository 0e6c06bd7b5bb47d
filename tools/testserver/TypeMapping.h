#pragma once

#include <cstdint>

namespace testserver {

// Type OIDs of the Kestova protocol, as the client maps them.
namespace kestova_oid {
constexpr uint32_t Boolean = 5;
constexpr uint32_t Integer = 6;
constexpr uint32_t Float = 7;
constexpr uint32_t Char = 8;
constexpr uint32_t Varchar = 9;
constexpr uint32_t Date = 10;
constexpr uint32_t Time = 11;
constexpr uint32_t Timestamp = 12;
constexpr uint32_t TimestampTz = 13;
constexpr uint32_t IntervalDaySecond = 14;
constexpr uint32_t TimeTz = 15;
constexpr uint32_t Numeric = 16;
constexpr uint32_t Varbinary = 17;
constexpr uint32_t IntervalYearMonth = 114;
constexpr uint32_t LongVarchar = 115;
constexpr uint32_t LongVarbinary = 116;
constexpr uint32_t Binary = 117;
}  // namespace kestova_oid

// PostgreSQL type OIDs.
namespace pg_oid {
constexpr uint32_t Bool = 16, Bytea = 17, Char = 18, Name = 19, Int8 = 20, Int2 = 21, Int4 = 23, Text = 25, Oid = 26;
constexpr uint32_t Float4 = 700, Float8 = 701, Bpchar = 1042, Varchar = 1043, Date = 1082, Time = 1083;
constexpr uint32_t Timestamp = 1114, TimestampTz = 1184, Interval = 1186, TimeTz = 1266, Numeric = 1700;
}  // namespace pg_oid

struct KestovaType {
    uint32_t oid;
    int32_t typmod;
};

// Maps a PostgreSQL column or parameter type to what the client expects. The type modifiers
// of character, numeric and interval types already share one encoding; the interval's
// "any precision" becomes 6 fractional digits.
KestovaType toKestovaType(uint32_t pgOid, int32_t pgTypmod);

// The PostgreSQL type for a parameter type named by a client; 0 lets PostgreSQL infer it.
uint32_t toPostgresType(uint32_t kestovaOid);

}  // namespace testserver
