/*
 * Pins down the byte layouts of the wire protocol without a running server. Bodies built by hand
 * with the raw client's Body go through the server's parsers for bind and startup messages, and
 * malformed ones must raise ProtocolError. In the other direction, type mapping, row descriptions
 * and native error codes are compared with expected values. Row descriptions are checked for
 * several protocol versions, since the fields they hold depend on the agreed one.
 */
#include <gtest/gtest.h>

#include "BindMessage.h"
#include "ProtocolLayout.h"
#include "RawClient.h"
#include "StartupHandshake.h"
#include "TypeMapping.h"
#include "WireMessage.h"

using namespace testserver;
using rawclient::Body;

namespace {

// The bind the client library sends: formats, count, the type OIDs (when given), values, result format.
std::string bindBody(bool withOids) {
    Body body;
    body.str("").str("plan").int16(0).int16(3);
    // When present, the OIDs stand together between the count and the first value.
    if (withOids) body.int32(6).int32(9).int32(17);
    // A length of -1 marks a null value and has no bytes after it.
    body.int32(2).raw("42").int32(-1).int32(3).raw("abc");
    body.int16(1).int16(0);
    return body.data();
}

}  // namespace

// parseBind is not told which form it gets, so it has to work that out from the body alone.
// Without OIDs the list stays empty and the values must still come out the same.
TEST(BindMessage, ReadsValuesWithAndWithoutTypeOids) {
    for (bool withOids : {true, false}) {
        BindMessage bind = parseBind(bindBody(withOids));
        EXPECT_EQ("plan", bind.statement);
        ASSERT_EQ(3u, bind.values.size());
        EXPECT_EQ("42", *bind.values[0]);
        EXPECT_FALSE(bind.values[1].has_value());
        EXPECT_EQ("abc", *bind.values[2]);
        EXPECT_EQ(withOids ? std::vector<uint32_t>({6, 9, 17}) : std::vector<uint32_t>(), bind.typeOids);
    }
}

TEST(BindMessage, RefusesATruncatedBind) {
    std::string body = bindBody(true);
    // The body ends in two 16-bit words for the result format. Cutting 3 of those 4 bytes leaves
    // all values whole but half of the first word, and that alone must be refused.
    EXPECT_THROW(parseBind(body.substr(0, body.size() - 3)), ProtocolError);
}

TEST(StartupPacket, ReadsTheRawProtocolVersionEvenWhenItsBytesAreZero) {
    Body body;
    // The version is four raw bytes, here 00 03 00 06, followed by a NUL. Read as a string it
    // would end at its first byte and throw the following names and values out of step.
    body.int32(0x30005).str("protocol_version").int32(0x30006).byte(0);
    body.str("user").str("u").str("database").str("d").byte(0);
    StartupRequest request = parseStartupPacket(body.data());
    EXPECT_EQ(0x30005, request.packetVersion);
    EXPECT_EQ(0x30006, request.offeredVersion);
    EXPECT_EQ("u", request.parameters["user"]);
    EXPECT_EQ("d", request.parameters["database"]);
    // The entry is taken out as the offered version and must not show up among the ordinary
    // parameters.
    EXPECT_EQ(0u, request.parameters.count("protocol_version"));
}

TEST(StartupPacket, RefusesAProtocolVersionWithoutItsNul) {
    Body body;
    // The 'x' stands where the NUL after the four version bytes belongs.
    body.int32(0x30005).str("protocol_version").int32(0x30006).byte('x').byte(0);
    EXPECT_THROW(parseStartupPacket(body.data()), ProtocolError);
}

// Character, numeric and timestamp modifiers pass through unchanged. For intervals a precision of
// 0xFFFF, PostgreSQL's mark for none given, becomes 6, so 0x6FFFF turns into 0x60006, while an
// explicit 3 is kept. A type with no counterpart, such as 600 (point), falls back to Varchar.
TEST(TypeMapping, MapsPostgresTypesToKestovaOidsAndModifiers) {
    struct Case {
        uint32_t pgOid;
        int32_t pgTypmod;
        uint32_t oid;
        int32_t typmod;
    } cases[] = {
        {16, -1, kestova_oid::Boolean, -1},
        {21, -1, kestova_oid::Integer, -1},
        {23, -1, kestova_oid::Integer, -1},
        {20, -1, kestova_oid::Integer, -1},
        {701, -1, kestova_oid::Float, -1},
        {1042, 14, kestova_oid::Char, 14},
        {1043, 24, kestova_oid::Varchar, 24},
        {25, -1, kestova_oid::LongVarchar, -1},
        {1082, -1, kestova_oid::Date, -1},
        {1083, -1, kestova_oid::Time, -1},
        {1266, -1, kestova_oid::TimeTz, -1},
        {1114, 3, kestova_oid::Timestamp, 3},
        {1184, -1, kestova_oid::TimestampTz, -1},
        {1700, ((10 << 16) | 2) + 4, kestova_oid::Numeric, ((10 << 16) | 2) + 4},
        {17, -1, kestova_oid::Varbinary, -1},
        // interval: no fields means day to second; year to month keeps its bits, precision 6
        {1186, -1, kestova_oid::IntervalDaySecond, -1},
        {1186, 0x60000 | 0xFFFF, kestova_oid::IntervalYearMonth, 0x60006},
        {1186, 0x1C000000 | 3, kestova_oid::IntervalDaySecond, 0x1C000003},
        {1186, 0x80000 | 0xFFFF, kestova_oid::IntervalDaySecond, 0x80006},
        {600, -1, kestova_oid::Varchar, -1},
    };
    for (const auto& c : cases) {
        KestovaType type = toKestovaType(c.pgOid, c.pgTypmod);
        EXPECT_EQ(c.oid, type.oid) << c.pgOid;
        EXPECT_EQ(c.typmod, type.typmod) << c.pgOid;
    }
}

TEST(ProtocolLayout, RowDescriptionFollowsTheAgreedVersion) {
    ColumnInfo column;
    column.name = "a";
    column.pgType = 23;
    column.typeLength = 4;
    // 3.6: count, empty type table, name, int64 table, column, flag + OID, length, nullable, identity, typmod, format
    std::string v36 = ProtocolLayout(0x30006).rowDescription({column});
    // The length word 0x27 is 39 and leaves out the type byte, so the message has 40 bytes. The
    // explicit 40 is needed because the literal contains NULs, at the first of which a plain C
    // string would end.
    EXPECT_EQ(std::string("T\0\0\0\x27\0\1\0\0\0\0a\0" "\0\0\0\0\0\0\0\0" "\0\0" "\0\0\0\0\6" "\0\4" "\0\1" "\0\0"
                          "\xff\xff\xff\xff" "\0\0", 40),
              v36);
    // 3.2: no type table and no flag byte
    std::string v32 = ProtocolLayout(0x30002).rowDescription({column});
    // The 5 bytes are the 4-byte count of the type table and the 1-byte flag before the OID: 40
    // becomes 35.
    EXPECT_EQ(v36.size() - 5, v32.size());
    // 3.1: no identity either
    EXPECT_EQ(v32.size() - 2, ProtocolLayout(0x30001).rowDescription({column}).size());
}

TEST(ProtocolLayout, NativeCodeIsDistinctPerSqlstate) {
    EXPECT_NE(nativeCodeFor("28000"), nativeCodeFor("42P01"));
    EXPECT_EQ(nativeCodeFor("42601"), nativeCodeFor("42601"));
    // Even the SQLSTATE for success has to give a code that is not negative.
    EXPECT_GT(nativeCodeFor("00000"), -1);
}
