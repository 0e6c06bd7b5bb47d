/*
 * Runs queries against a live test server and checks how PostgreSQL values look once they reach a
 * Kestova client: type OID, type modifier and text. Each test opens its own connection as the
 * trust user, then sends either simple queries or a parse, bind and execute sequence. The sequence
 * of answer types is asserted first, because the later checks pick messages by position. Without
 * the exported test environment the fixture skips these tests.
 */
#include "ServerFixture.h"

using namespace rawclient;

// Values of every mapped type come back with the Kestova type OID, the type modifier and the
// text form the client parses.
class TypeTexts : public ServerTest {};

// Covers the whole path from a PostgreSQL expression to the bytes of the row. Integers of all
// three widths share one OID, and so do both float widths.
TEST_F(TypeTexts, EveryMappedTypeComesBackInTheClientsTextForm) {
    struct Case {
        std::string expression;
        uint32_t oid;
        // Character types carry the length plus 4, so char(4) gives 8 and varchar(10) gives 14.
        // numeric(10,2) packs precision and scale before adding 4: 10 * 65536 + 2 + 4 = 655366.
        // Intervals keep their field bits in the upper half and the precision in the lower.
        int32_t typmod;
        std::optional<std::string> text;
    } cases[] = {
        {"7::int2", 6, -1, "7"},
        {"(-2147483648)::int4", 6, -1, "-2147483648"},
        {"123456789012::int8", 6, -1, "123456789012"},
        {"true", 5, -1, "t"},
        {"false", 5, -1, "f"},
        {"1.5::float8", 7, -1, "1.5"},
        {"0.25::float4", 7, -1, "0.25"},
        {"'ab'::char(4)", 8, 8, "ab  "},
        {"'ab'::varchar(10)", 9, 14, "ab"},
        {"'long text'::text", 115, -1, "long text"},
        {"date '2016-02-29'", 10, -1, "2016-02-29"},
        {"date '0044-03-15 BC'", 10, -1, "0044-03-15 BC"},
        {"time '12:30:45.5'", 11, -1, "12:30:45.5"},
        {"timetz '12:30:45+02'", 15, -1, "12:30:45+02"},
        {"timestamp '2015-06-01 12:30:45.5'", 12, -1, "2015-06-01 12:30:45.5"},
        {"timestamp(3) '2015-06-01 12:30:45.1234'", 12, 3, "2015-06-01 12:30:45.123"},
        {"timestamptz '2015-06-01 12:30:45.5+00'", 13, -1, "2015-06-01 12:30:45.5+00"},
        {"interval '3 days 04:05:06.5'", 14, -1, "3 04:05:06.5"},
        {"interval '12:30' hour to minute", 14, 0x0C000000 | 6, "12:30"},
        {"interval '1 year 2 months' year to month", 114, 0x60000 | 6, "1-2"},
        {"12.34::numeric(10,2)", 16, ((10 << 16) | 2) + 4, "12.34"},
        {"'\\x615c6201'::bytea", 17, -1, "a\\\\b\\001"},
        {"NULL::int4", 6, -1, std::nullopt},
    };
    RawClient client;
    // The timestamptz case expects +00, which holds only while the session's time zone is UTC.
    connectTrusted(client, {{"timezone", "UTC"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        auto messages = query(client, "SELECT " + c.expression);
        // One row description, one row, command completion and ready-for-query; this must hold
        // before messages[0] and messages[1] are indexed.
        ASSERT_EQ("TDCZ", typesOf(messages));
        auto columns = parseRowDescription(messages[0].body);
        ASSERT_EQ(1u, columns.size());
        EXPECT_EQ(c.oid, columns[0].typeOid);
        EXPECT_EQ(c.typmod, columns[0].typmod);
        // Both sides are optional, so a null value matches only nullopt and is told apart from an
        // empty text.
        EXPECT_EQ(c.text, parseDataRow(messages[1].body)[0]);
    }
}

// Intervals go out in the server's forms: the fields of the column's range only, the leading one
// unbounded, whatever PostgreSQL stored or how it writes the value.
TEST_F(TypeTexts, IntervalsComeBackInTheFieldsOfTheirRange) {
    // With no fields given, a value is shown as day to second: 1 year 2 months is 14 months of 30
    // days, hence 420 days, and 1 day -2 hours becomes 22 hours. The leading field does not carry
    // over, so 36 hours stays 36 in an hour interval. A negative value has a single sign in front.
    const struct {
        std::string expression;
        std::string text;
    } cases[] = {
        {"interval '-3 days -04:05:06'", "-3 04:05:06"},
        {"interval '0'", "0 00:00:00"},
        {"interval '1 day -2 hours'", "0 22:00:00"},
        {"interval '1 year 2 months'", "420 00:00:00"},
        {"interval '-1 year -2 months' year to month", "-1-2"},
        {"interval '5 years' year", "5"},
        {"interval '14 months' month", "14"},
        {"interval '9 days' day", "9"},
        {"interval '36 hours' hour", "36"},
        {"interval '1 day 12 hours' day to hour", "1 12"},
        {"interval '3 days 12:30' day to minute", "3 12:30"},
        {"interval '-1:02:03.25' hour to second", "-1:02:03.25"},
        {"interval '5 minutes' minute", "5"},
        {"interval '-5:07.25' minute to second", "-5:07.25"},
        {"interval '7.25 seconds' second", "7.25"},
        {"interval '1 day 00:00:00.000001' day to second(6)", "1 00:00:00.000001"},
    };
    RawClient client;
    connectTrusted(client);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        auto messages = query(client, "SELECT " + c.expression);
        ASSERT_EQ("TDCZ", typesOf(messages));
        EXPECT_EQ(c.text, parseDataRow(messages[1].body)[0]);
    }
}

// Sends each text as a bound parameter and reads it back through a cast, so both directions are
// checked. The text returned may differ from the one sent: 12.5 comes back as 12.50 because of the
// scale.
TEST_F(TypeTexts, ParameterTextsFromTheClientAreAccepted) {
    // The client sends binary values in the escaped form and booleans as 1/0.
    struct Case {
        std::string cast;
        std::string sent;
        std::string back;
    } cases[] = {
        {"bytea", "a\\\\b\\001", "a\\\\b\\001"},
        {"bool", "1", "t"},
        {"interval day to second", "3 04:05:06.500000", "3 04:05:06.5"},
        {"date", "2016-02-29", "2016-02-29"},
        {"numeric(10,2)", "12.5", "12.50"},
    };
    RawClient client;
    connectTrusted(client);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cast);
        // The count of 0 declares no parameter types, leaving the cast to settle the type.
        client.sendMessage('P', Body().str("").str("SELECT ?::" + c.cast).int16(0).data());
        Body bind;
        // Unnamed portal and statement, no format codes, then one value: its type OID, its length
        // and its bytes. OID 9 is the one varchar has in the first test, and it is sent whatever
        // the cast.
        bind.str("").str("").int16(0).int16(1).int32(9).int32(static_cast<int32_t>(c.sent.size())).raw(c.sent);
        client.sendMessage('B', bind.int16(1).int16(0).data());
        client.sendMessage('E', Body().str("").int32(0).data());
        // Sync makes the server answer with ready-for-query; without it receiveUntilReady would
        // wait for its timeout.
        client.sendMessage('S', "");
        auto messages = client.receiveUntilReady();
        ASSERT_EQ("m12DCZ", typesOf(messages));
        // The row is at index 3, behind the three messages m, 1 and 2.
        EXPECT_EQ(c.back, *parseDataRow(messages[3].body)[0]);
    }
}

TEST_F(TypeTexts, BinaryAndLongVarbinaryColumnsKeepTheirDeclaredTypes) {
    RawClient client;
    connectTrusted(client);
    // A temporary table belongs to its session, so every later step has to use this same client.
    ASSERT_EQ("CZ", typesOf(query(client, "CREATE TEMP TABLE blobs (fixed binary, long long_varbinary, plain bytea)")));
    query(client, "INSERT INTO blobs VALUES ('\\x01', '\\x5c', 'a')");
    auto messages = query(client, "SELECT fixed, long, plain, fixed || plain AS joined FROM blobs");
    ASSERT_EQ("TDCZ", typesOf(messages));
    auto columns = parseRowDescription(messages[0].body);
    ASSERT_EQ(4u, columns.size());
    EXPECT_EQ(117u, columns[0].typeOid);
    EXPECT_EQ(116u, columns[1].typeOid);
    EXPECT_EQ(17u, columns[2].typeOid);
    EXPECT_EQ(17u, columns[3].typeOid);  // an expression has no declared type
    auto row = parseDataRow(messages[1].body);
    // A non-printing byte comes back as a backslash and three octal digits, and a backslash comes
    // back doubled.
    EXPECT_EQ("\\001", *row[0]);
    EXPECT_EQ("\\\\", *row[1]);

    // The statement is only prepared and described, never executed, so no row is added.
    client.sendMessage('P', Body().str("put").str("INSERT INTO blobs (fixed, long) VALUES (?, ?)").int16(0).data());
    client.sendMessage('D', Body().byte('S').str("put").data());
    client.sendMessage('S', "");
    auto described = client.receiveUntilReady();
    ASSERT_EQ("m1tTmZ", typesOf(described));
    // No types were declared in the parse, so these OIDs come from the target columns, in
    // parameter order: fixed, then long.
    EXPECT_EQ(std::vector<uint32_t>({117, 116}), parseParameterDescription(described[2].body));
}
