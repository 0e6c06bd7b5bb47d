/*
 * Feeds hand-built server messages to a client connection and checks the results, error text and
 * connection state that parsing leaves behind. A PeerConnection pairs the client with a scripted
 * peer. Exec covers a query with one response, while tests that take several results register
 * expect and send on the peer first, then call the client and drain PQgetResult until it returns
 * null. Each script closes by checking that peer.finish() reports an empty string.
 */
#include "PeerConnection.h"

#include <gtest/gtest.h>

using namespace libpqtest;

namespace
{
// What the accessors give of a column, and the two fields they read besides.
struct ColumnExpectation
{
    pg_column_info info;
    int typeLength;
    int format;
};

// The message may describe several columns, but the expectation covers column 0 alone.
struct RowDescriptionCase
{
    const char* label;
    uint32_t protocolVersion;
    Bytes message;
    ColumnExpectation expected;
};

// The column as its one-field accessors give it.
pg_column_info ReadFieldByField(const pg_result* res, int i)
{
    // Aggregate initialisation goes by position, so these calls must stay in the member order of
    // pg_column_info.
    return {PQfname(res, i), PQfschemaName(res, i), PQftableName(res, i), PQftable(res, i), PQftablecol(res, i),
            PQftype(res, i), PQfmod(res, i), PQfnullable(res, i), PQfidentity(res, i)};
}

void ExpectInfo(const pg_column_info& actual, const pg_column_info& e)
{
    // EXPECT_STREQ treats two nulls as equal but null and "" as different, so an absent schema or
    // table name cannot pass as an empty one.
    EXPECT_STREQ(actual.name, e.name);
    EXPECT_STREQ(actual.schemaName, e.schemaName);
    EXPECT_STREQ(actual.tableName, e.tableName);
    EXPECT_EQ(actual.tableOid, e.tableOid);
    EXPECT_EQ(actual.columnNumber, e.columnNumber);
    EXPECT_EQ(actual.typeOid, e.typeOid);
    EXPECT_EQ(actual.typeModifier, e.typeModifier);
    EXPECT_EQ(actual.nullable, e.nullable);
    EXPECT_EQ(actual.identity, e.identity);
}

// Reads the column by both routes, the single accessors and PQfinfo, which must agree with the
// same expectation. The inner blocks end each trace label before the next one starts.
void ExpectColumn(const pg_result* res, int i, const ColumnExpectation& e)
{
    {
        SCOPED_TRACE("field by field");
        ExpectInfo(ReadFieldByField(res, i), e.info);
    }
    {
        SCOPED_TRACE("PQfinfo");
        ExpectInfo(PQfinfo(res, i), e.info);
    }
    EXPECT_EQ(PQfsize(res, i), e.typeLength);
    EXPECT_EQ(res->columns[i].format, e.format);
}
} // namespace

TEST(BackendMessages, RowDescriptionAtEachProtocolVersion)
{
    // At 3.0 the type OID -1 is sign-extended, hence UINT64_MAX. At 3.2 the nonzero table OID is
    // followed by schema and table names; in the 3.5 case the table OID is 0 and no names follow.
    // The 3.5 table holds 1043 at index 0 and 6 at index 1, so column "c", with flag byte 1 and
    // value 1, gets type 6. Column "d" has flag byte 0 and carries its OID 700 directly.
    const RowDescriptionCase cases[] = {
        {"3.0: plain entries; an OID with all 32 bits set reads back with all 64 set", kProtocol30,
         WireMessage('T').int16(1).str("a").int32(77).int16(3).int32(-1).int16(4).int32(12).int16(1),
         {{"a", nullptr, nullptr, 77, 3, UINT64_MAX, 12, 0, 0}, 4, 1}},
        {"3.2: 64-bit table OID with schema and table, nullable and identity, no OID table", kProtocol32,
         WireMessage('T').int16(1).str("b").int64(5).str("sch").str("tab").int16(2).int32(23).int16(8).int16(0)
             .int16(1).int32(-1).int16(0),
         {{"b", "sch", "tab", 5, 2, 23, -1, 0, 1}, 8, 0}},
        {"3.5: the flagged type OID is an index into the OID table", kProtocol35,
         WireMessage('T').int16(2).int32(2).int32(1043).str("varchar").int32(6).str("int8")
             .str("c").int64(0).int16(1).byte(1).int32(1).int16(8).int16(1).int16(0).int32(-1).int16(0)
             .str("d").int64(0).int16(2).byte(0).int32(700).int16(4).int16(0).int16(0).int32(-1).int16(0),
         {{"c", nullptr, nullptr, 0, 1, 6, -1, 1, 0}, 8, 0}},
    };
    for (const RowDescriptionCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        PeerConnection pc(c.protocolVersion);
        Result res = Exec(pc, "q", c.message + CommandComplete("SELECT 0") + ReadyForQuery());
        ASSERT_EQ(PQresultStatus(res), PGRES_TUPLES_OK) << pc.error();
        EXPECT_STREQ(PQcmdStatus(res), "SELECT 0");
        ExpectColumn(res, 0, c.expected);
        EXPECT_EQ(pc.peer.finish(), "");
    }
}

TEST(BackendMessages, DataRowsKeepNullsEmptyCellsAndBytes)
{
    PeerConnection pc;
    // The cell lengths are the point here: 3 is ordinary data, -1 is null, and -5, another
    // negative, reads as an empty cell that is not null. The last cell contains a zero byte, so
    // its length must be kept separately from its text.
    const Bytes row = WireMessage('D').int16(4).int32(3).raw("abc").int32(-1).int32(-5).int32(3).raw(Bytes("x\0y", 3));
    Result res = Exec(pc, "q", TextColumns(4) + row + CommandComplete("SELECT 1") + ReadyForQuery());
    ASSERT_EQ(PQntuples(res), 1);
    EXPECT_STREQ(PQgetvalue(res, 0, 0), "abc");
    EXPECT_EQ(PQgetisnull(res, 0, 1), 1);
    EXPECT_STREQ(PQgetvalue(res, 0, 2), "");
    EXPECT_EQ(PQgetisnull(res, 0, 2), 0);
    EXPECT_EQ(PQgetlength(res, 0, 3), 3);
    EXPECT_EQ(Bytes(PQgetvalue(res, 0, 3), 3), Bytes("x\0y", 3));
    EXPECT_EQ(pc.conn->transactionStatus, TRANS_STATUS_IDLE);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, ErrorTextLayoutFollowsProtocolVersion)
{
    struct Case
    {
        uint32_t version;
        Bytes message;
        const char* text;
    };
    // The same error loses its code at 0x30002, though the space before the colon stays. The third
    // message carries both a 'V' and a 'C' field, and the text shows V's "3", not 42000. The
    // position "7" becomes "at character 7" on the first line.
    const Case cases[] = {
        {kProtocol35, ErrorResponse("42601", "syntax error"), "ERROR 42601:  syntax error\n"},
        {0x30002, ErrorResponse("42601", "syntax error"), "ERROR :  syntax error\n"},
        {kProtocol35,
         WireMessage('E').byte('S').str("ERROR").byte('V').str("3").byte('M').str("bad").byte('P').str("7")
             .byte('D').str("det").byte('H').str("hint").byte('W').str("ctx").byte('C').str("42000").byte(0),
         "ERROR 3:  bad at character 7\nDETAIL:  det\nHINT:  hint\nCONTEXT:  ctx\n"},
    };
    for (const Case& c : cases)
    {
        PeerConnection pc(c.version);
        // The 'E' indicator is what moves the connection to the in-error transaction state checked
        // below.
        Result res = Exec(pc, "q", c.message + ReadyForQuery('E'));
        EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
        EXPECT_STREQ(PQresultErrorMessage(res), c.text);
        EXPECT_EQ(pc.error(), c.text);
        EXPECT_EQ(pc.conn->transactionStatus, TRANS_STATUS_IN_ERROR);
        EXPECT_EQ(pc.peer.finish(), "");
    }
}

TEST(BackendMessages, TwoErrorsBecomeOneResultWithBothTexts)
{
    PeerConnection pc;
    // The second error arrives before ready-for-query, so its text joins the pending error result
    // in arrival order.
    Result res = Exec(pc, "q", ErrorResponse("1", "first") + ErrorResponse("2", "second") + ReadyForQuery());
    EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorMessage(res), "ERROR 1:  first\nERROR 2:  second\n");
    EXPECT_EQ(pc.error(), "ERROR 1:  first\nERROR 2:  second\n");
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, NoticesNotificationsStatusesAndKeysDuringACommand)
{
    PeerConnection pc;
    // All of these arrive between the query and its completion, and none may disturb the "SET"
    // result. The 'N' message is formatted like an error but goes to the notice list. "v9.1.2"
    // becomes 9 * 10000 + 1 * 100 + 2 = 90102. The two integers of 'K' are the backend pid and the
    // cancel key. The 'd', '2' and '3' messages are consumed without visible effect.
    const Bytes response = ErrorResponse("0", "careful", 'N') +
                           WireMessage('A').int32(42).str("chan").str("payload") +
                           WireMessage('S').str("server_version").str("v9.1.2") + WireMessage('K').int32(7).int32(99) +
                           WireMessage('d').raw("ignored") + WireMessage('2') + WireMessage('3') +
                           CommandComplete("SET") + ReadyForQuery('T');
    Result res = Exec(pc, "q", response);
    EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK);
    EXPECT_STREQ(PQcmdStatus(res), "SET");
    EXPECT_EQ(pc.notices, std::vector<std::string>{"ERROR 0:  careful\n"});
    ASSERT_NE(pc.conn->notifications.head, nullptr);
    EXPECT_STREQ(pc.conn->notifications.head->channel, "chan");
    EXPECT_STREQ(pc.conn->notifications.head->payload, "payload");
    EXPECT_EQ(pc.conn->notifications.head->processId, 42);
    EXPECT_EQ(pc.conn->serverVersion, 90102);
    EXPECT_EQ(pc.conn->backendPid, 7);
    EXPECT_EQ(pc.conn->cancelKey, 99);
    EXPECT_EQ(pc.conn->transactionStatus, TRANS_STATUS_IN_TRANSACTION);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, WhileIdleErrorsAreNoticesAndOtherTypesAreReported)
{
    PeerConnection pc;
    // This marker shows that errors arriving while idle leave the connection's error text alone.
    printfPQExpBuffer(&pc.conn->errorMessage, "untouched");
    // 196612 is 3 * 65536 + 4, so the parameter changes the protocol version to 0x30004.
    pc.peer.send(ErrorResponse("57P01", "shutting down") + WireMessage('S').str("protocol_version").str("196612") +
                 WireMessage('C').str("stray"));
    // The peer has to be done sending first, because a single PQconsumeInput call must pick up all
    // three messages.
    ASSERT_TRUE(pc.peer.waitIdle());
    ASSERT_EQ(PQconsumeInput(pc.conn), 1);
    // PQconsumeInput only reads bytes; asking whether the connection is busy is what parses them.
    EXPECT_EQ(PQisBusy(pc.conn), 0);
    EXPECT_EQ(pc.notices, (std::vector<std::string>{"ERROR 57P01:  shutting down\n",
                                                    "message type 0x43 arrived from server while idle\n"}));
    EXPECT_EQ(pc.error(), "untouched");
    EXPECT_EQ(pc.conn->protocolVersion, 0x30004u);
    // Equal positions mean that the stray message was consumed as well as reported.
    EXPECT_EQ(pc.conn->inputStart, pc.conn->inputEnd);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, EmptyQueryPortalSuspendedAndMarsFetch)
{
    PeerConnection pc;
    Result empty = Exec(pc, "", WireMessage('I') + ReadyForQuery());
    EXPECT_EQ(PQresultStatus(empty), PGRES_EMPTY_QUERY);

    // A mars fetch message with second value 1 keeps the result open; another value hands it out.
    pc.peer.expect(Query("m")).send(TextColumns(1) + DataRow({"1"}) +
                                    WireMessage('_').int32(0).int32(1).int64(5) + DataRow({"2"}) +
                                    WireMessage('_').int32(0).int32(0).int64(5) + WireMessage('s') + ReadyForQuery());
    ASSERT_EQ(PQsendQuery(pc.conn, "m"), 1);
    // The first fetch message has second value 1, so row "2" joins the same result; the second has
    // 0 and releases it with both rows.
    Result mars(PQgetResult(pc.conn));
    EXPECT_EQ(PQresultStatus(mars), PGRES_TUPLES_OK);
    EXPECT_EQ(PQntuples(mars), 2);
    // The portal-suspended message yields a result of its own, tagged "PREPARE".
    Result suspended(PQgetResult(pc.conn));
    EXPECT_EQ(PQresultStatus(suspended), PGRES_TUPLES_OK);
    EXPECT_STREQ(PQcmdStatus(suspended), "PREPARE");
    EXPECT_EQ(PQgetResult(pc.conn), nullptr);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, RowDescriptionWaitsUntilThePreviousResultIsTaken)
{
    PeerConnection pc;
    // No command completion separates the two row sets. The second row description must therefore
    // stay unparsed until the first result is taken, or its columns would replace those still in
    // use.
    pc.peer.expect(Query("a;b")).send(TextColumns(1) + DataRow({"1"}) + TextColumns(2) + DataRow({"x", "y"}) +
                                      CommandComplete("SELECT 1") + ReadyForQuery());
    ASSERT_EQ(PQsendQuery(pc.conn, "a;b"), 1);
    Result first(PQgetResult(pc.conn));
    EXPECT_EQ(PQnfields(first), 1);
    EXPECT_EQ(PQntuples(first), 1);
    // The only completion tag belongs to the second result, so the first has none.
    EXPECT_STREQ(PQcmdStatus(first), "");
    Result second(PQgetResult(pc.conn));
    EXPECT_EQ(PQnfields(second), 2);
    EXPECT_STREQ(PQgetvalue(second, 0, 1), "y");
    EXPECT_STREQ(PQcmdStatus(second), "SELECT 1");
    EXPECT_EQ(PQgetResult(pc.conn), nullptr);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, CommandDescriptionsChainBehindTheResult)
{
    PeerConnection pc;
    // One description comes before the row description and one after it, and both must end up
    // behind the same result in arrival order.
    const Bytes response = WireMessage('m').str("COPY").int16(-2).str("copy t from local 'f'") + TextColumns(1) +
                           WireMessage('m').str("INSERT").int16(1).str("") + CommandComplete("SELECT 0") +
                           ReadyForQuery();
    Result res = Exec(pc, "q", response);
    EXPECT_EQ(PQresultStatus(res), PGRES_TUPLES_OK);
    ASSERT_EQ(PQnCmdDesc(res), 2);
    EXPECT_STREQ(PQcmdDescCommand(res, 0), "COPY");
    EXPECT_STREQ(PQcmdDescCopyStr(res, 0), "copy t from local 'f'");
    // The number is read as unsigned 16 bits: -2 on the wire becomes 65536 - 2 = 65534.
    EXPECT_EQ(res->next->descriptionNumber, 65534);
    EXPECT_STREQ(PQcmdDescCommand(res, 1), "INSERT");
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, ErrorTakesOverAPendingCommandDescriptionChain)
{
    PeerConnection pc;
    // The description arrives before there is any result to hang it on, so the error result has to
    // adopt the waiting chain.
    Result res = Exec(pc, "q", WireMessage('m').str("COPY").int16(0).str("c") + ErrorResponse("1", "no") +
                                   ReadyForQuery());
    EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
    ASSERT_EQ(PQnCmdDesc(res), 1);
    EXPECT_STREQ(PQcmdDescCommand(res, 0), "COPY");
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, DescribeFillsParametersAndColumnsOfOneResult)
{
    PeerConnection pc;
    // Two parameters follow a type table with one entry. The first has flag byte 1 and index 0,
    // which resolves to 1700; the second has flag byte 0 and gives OID 25 directly. Each ends with
    // its modifier and not-null flag.
    const Bytes params = WireMessage('t').int16(2).int32(1).int32(1700).str("numeric")
                             .byte(1).int32(0).int32(655366).int16(1)
                             .byte(0).int32(25).int32(-1).int16(0);
    pc.peer.expect(WireMessage('D').byte('S').str("stmt") + Sync())
        .send(params + TextColumns(3) + WireMessage('m').str("SELECT").int16(0).str("") + ReadyForQuery());
    Result res(PQdescribePrepared(pc.conn, "stmt"));
    // Describing succeeds as a command, not as a tuples result, even though columns are filled in.
    // No command completion is sent; ready-for-query ends it.
    ASSERT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << pc.error();
    ASSERT_EQ(PQnparams(res), 2);
    EXPECT_EQ(PQparamtype(res, 0), 1700u);
    EXPECT_EQ(PQparamtypmod(res, 0), 655366);
    EXPECT_EQ(PQparamnotnull(res, 0), 1);
    EXPECT_EQ(PQparamtype(res, 1), 25u);
    EXPECT_EQ(PQparamnotnull(res, 1), 0);
    EXPECT_EQ(PQnfields(res), 3);
    EXPECT_STREQ(PQfname(res, 2), "c2");
    EXPECT_EQ(PQnCmdDesc(res), 1);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, DescribeWithoutRowsEndsWithNoData)
{
    PeerConnection pc(0x30001);
    // The null statement name passed below goes out as an empty string.
    pc.peer.expect(WireMessage('D').byte('S').str("") + Sync())
        .send(WireMessage('t').int16(1).int32(23) + WireMessage('n') + ReadyForQuery());
    Result res(PQdescribePrepared(pc.conn, NULL));
    ASSERT_EQ(PQresultStatus(res), PGRES_COMMAND_OK);
    EXPECT_EQ(PQparamtype(res, 0), 23u);
    // At 3.1 the modifier and not-null flag are not on the wire.
    EXPECT_EQ(PQparamtypmod(res, 0), 0);
    // The 'n' message stands in place of a row description, so the result completes without
    // columns.
    EXPECT_EQ(PQnfields(res), 0);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, CopyInStartAndItsEnd)
{
    PeerConnection pc;
    // The body is an overall format byte, a column count of 2 and a format for each column, here 0
    // and 1. No ready-for-query follows, because the server now waits for data.
    Result copy = Exec(pc, "copy", WireMessage('G').byte(0).int16(2).int16(0).int16(1));
    ASSERT_EQ(PQresultStatus(copy), PGRES_COPY_IN);
    EXPECT_EQ(PQnfields(copy), 2);
    EXPECT_EQ(copy->columns[1].format, 1);
    EXPECT_EQ(pc.conn->asyncStatus, ASYNC_STATUS_COPY_IN);

    pc.peer.expect(WireMessage('f').str("stop")).send(ErrorResponse("57014", "stopped") + ReadyForQuery());
    // A non-null text makes the end of the copy a failure: 'f' is sent with that text, whereas the
    // null argument further down sends 'c'.
    ASSERT_EQ(PQputCopyEnd(pc.conn, "stop"), 1);
    Result failed(PQgetResult(pc.conn));
    EXPECT_EQ(PQresultStatus(failed), PGRES_FATAL_ERROR);
    // The null result must be taken before the next command can start on this connection.
    EXPECT_EQ(PQgetResult(pc.conn), nullptr);

    // 'J' outside COPY LOCAL switches to copy-in without a result of its own.
    Result viaJ = Exec(pc, "copy2", WireMessage('J'));
    EXPECT_EQ(PQresultStatus(viaJ), PGRES_COPY_IN);
    pc.peer.expect(WireMessage('c')).send(CommandComplete("COPY 0") + ReadyForQuery());
    ASSERT_EQ(PQputCopyEnd(pc.conn, NULL), 1);
    Result done(PQgetResult(pc.conn));
    EXPECT_STREQ(PQcmdStatus(done), "COPY 0");
    EXPECT_EQ(PQgetResult(pc.conn), nullptr);

    // The copy has already ended, so a further end is refused and nothing is sent to the peer.
    EXPECT_EQ(PQputCopyEnd(pc.conn, NULL), -1);
    EXPECT_EQ(pc.error(), "no COPY in progress\n");
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, CopyLocalMessagesStayInTheBufferForTheirReader)
{
    struct Case
    {
        char type;
        bool copyLocalFirst; // the command already runs COPY LOCAL
        MessageType expected;
    };
    // 'F', 'H' and 'O' are load messages from the start. 'G', 'J' and 'c' become load messages
    // only when the command already runs COPY LOCAL; elsewhere 'G' and 'J' start an ordinary
    // copy-in and 'c' is an error.
    const Case cases[] = {{'F', false, VerifyLoadFiles}, {'H', false, LoadNewFile}, {'O', false, WriteFile},
                          {'G', true, InitiateStdinLoad}, {'J', true, EndofBatch}, {'c', true, EndofLoad}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.type));
        PeerConnection pc;
        pc.peer.expect(Query("load")).send(WireMessage(c.type).raw("body"));
        ASSERT_EQ(PQsendQuery(pc.conn, "load"), 1);
        if (c.copyLocalFirst)
        {
            // This is set after the query is sent and before PQgetResult parses the reply, since
            // the class decides how the message is interpreted.
            pc.conn->queryClass = 4;
        }
        Result res(PQgetResult(pc.conn));
        EXPECT_EQ(PQresultStatus(res), PGRES_COPY_MESSAGE);
        EXPECT_EQ(res->loadMessageType, c.expected);
        EXPECT_EQ(PQmsglength(res), 4);
        EXPECT_EQ(pc.conn->asyncStatus, ASYNC_STATUS_LOAD_MESSAGE);
        // The condition groups as (type is 'F' or COPY LOCAL was set) ? 4 : 0. So 'F' switches the
        // class itself, while 'H' and 'O' leave it at 0.
        EXPECT_EQ(pc.conn->queryClass, c.type == 'F' || c.copyLocalFirst ? 4 : 0);
        // The start position still points at the type byte and the cursor at the body, so the
        // message is examined but not consumed. Whoever handles the load message reads the body
        // from there.
        EXPECT_EQ(pc.conn->inputBuffer[pc.conn->inputStart], c.type);
        EXPECT_EQ(Bytes(pc.conn->inputBuffer + pc.conn->inputCursor, 4), "body");
        EXPECT_EQ(pc.peer.finish(), "");
    }
}

TEST(BackendMessages, UnexpectedTypesAreErrors)
{
    // One connection serves all the cases, so each error must also leave it ready for the next
    // query.
    PeerConnection pc;
    Result c = Exec(pc, "q", WireMessage('c') + ReadyForQuery());
    EXPECT_STREQ(PQresultErrorMessage(c), "unexpected response from server; first received character was \"c\"\n");
    Result y = Exec(pc, "q", WireMessage('y').raw("xx") + ReadyForQuery());
    EXPECT_STREQ(PQresultErrorMessage(y), "unexpected response from server; first received character was \"y\"\n");
    Result d = Exec(pc, "q", DataRow({"1"}) + ReadyForQuery());
    EXPECT_STREQ(PQresultErrorMessage(d),
                 "server sent data (\"D\" message) without prior row description (\"T\" message)\n");
    // The valid second row must not revive the result once the first row's field count was wrong.
    Result count = Exec(pc, "q", TextColumns(2) + DataRow({"1"}) + DataRow({"1", "2"}) + ReadyForQuery());
    EXPECT_STREQ(PQresultErrorMessage(count), "unexpected field count in \"D\" message\n");
    // With no row description before it, there is no open result for the fetch message to act on.
    Result mars = Exec(pc, "q", WireMessage('_').int32(0).int32(0).int64(0) + ReadyForQuery());
    EXPECT_STREQ(PQresultErrorMessage(mars),
                 "mars fectch message received when client is not in a good state for mars result.\n");
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, BadLengthsLoseSynchronisation)
{
    struct Case
    {
        Bytes message;
        const char* text;
    };
    // The length counts its own four bytes, so 3 is impossible. The second message has 29997
    // characters, a terminator and the length field, which makes 30002, more than a 'C' message
    // may have.
    const Case cases[] = {
        {WireMessage('C').str("x").lengthOverride(3), "lost synchronization with server: got message type \"C\", length 3\n"},
        {WireMessage('C').raw(Bytes(29997, 'a')).str(""),
         "lost synchronization with server: got message type \"C\", length 30002\n"},
    };
    for (const Case& c : cases)
    {
        PeerConnection pc;
        // No ready-for-query is scripted: once the length cannot be believed, the next message
        // boundary is unknown and the connection is dropped.
        Result res = Exec(pc, "q", c.message);
        EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
        EXPECT_STREQ(PQresultErrorMessage(res), c.text);
        EXPECT_EQ(pc.conn->status, CONN_PHASE_BAD);
        EXPECT_EQ(pc.conn->socket, -1);
        EXPECT_EQ(pc.peer.finish(), "");
    }
    // A long data row is normal.
    PeerConnection pc;
    // This value alone is nearly as long as the refused 'C' message and its row is longer, yet
    // data rows are allowed such sizes.
    const std::string big(30001, 'v');
    Result res = Exec(pc, "q", TextColumns(1) + DataRow({big}) + CommandComplete("SELECT 1") + ReadyForQuery());
    EXPECT_EQ(PQgetlength(res, 0, 0), 30001);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessages, LengthMismatchIsReportedAndParsingResumes)
{
    PeerConnection pc;
    // The tag ends before the message does: one stray byte follows.
    Result res = Exec(pc, "q", WireMessage('C').str("SET").byte('!') + ReadyForQuery());
    EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorMessage(res), "message contents do not agree with length in message type \"C\"\n");
    // Reaching idle shows that the parser moved on to the declared end of the message, past the
    // stray byte, and then read ready-for-query.
    EXPECT_EQ(pc.conn->asyncStatus, ASYNC_STATUS_IDLE);
    Result next = Exec(pc, "q2", CommandComplete("SET") + ReadyForQuery());
    EXPECT_EQ(PQresultStatus(next), PGRES_COMMAND_OK);
    EXPECT_EQ(pc.peer.finish(), "");
}

// A cell length beyond its message must not turn into an allocation, nor
// into a wait for bytes that will never come.
TEST(BackendMessagesMended, OversizedCellLengthIsAProtocolError)
{
    PeerConnection pc;
    // The message's own length is correct and all of it arrives; only the cell claims 1000000000
    // bytes where 3 remain. The check must therefore compare the cell with its message, not with
    // what has been received so far.
    const Bytes lying = WireMessage('D').int16(1).int32(1000000000).raw("abc");
    Result res = Exec(pc, "q", TextColumns(1) + lying + CommandComplete("SELECT 1") + ReadyForQuery());
    EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorMessage(res), "message contents do not agree with length in message type \"D\"\n");
    EXPECT_EQ(pc.conn->asyncStatus, ASYNC_STATUS_IDLE);
    // A second command on the same connection proves that the bad row was skipped exactly.
    Result next = Exec(pc, "q2", CommandComplete("SET") + ReadyForQuery());
    EXPECT_EQ(PQresultStatus(next), PGRES_COMMAND_OK);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(BackendMessagesMended, CompleteButMalformedMessagesAreConsumedAndReported)
{
    struct Case
    {
        const char* label;
        Bytes message;
    };
    // Every message has a correct overall length but contents that run out or contradict
    // themselves. The first names two types for one column and has no column entry, the second
    // uses index 5 in a table of one, and the third stops after a column name. The 'E' field has
    // no terminating zero, and the 'K' message holds one integer where two are read.
    const Case cases[] = {
        {"type-OID table longer than the columns", WireMessage('T').int16(1).int32(2).int32(1).str("a").int32(2)
                                                        .str("b")},
        {"type-OID index outside the table", WireMessage('T').int16(1).int32(1).int32(23).str("int4").str("c")
                                                  .int64(0).int16(1).byte(1).int32(5).int16(4).int16(1).int16(0)
                                                  .int32(-1).int16(0)},
        {"column entry cut short", WireMessage('T').int16(2).int32(0).str("c")},
        {"error field without its end", WireMessage('E').byte('S').raw("ERROR")},
        {"ready-for-query without its indicator", WireMessage('K').int32(1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        PeerConnection pc;
        // Nothing follows but ready-for-query: an unconsumed message would block forever.
        Result res = Exec(pc, "q", c.message + ReadyForQuery());
        EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
        // Only the common part of the text is searched for, because the message type in it differs
        // by case.
        EXPECT_NE(std::string(PQresultErrorMessage(res)).find("message contents do not agree with length"),
                  std::string::npos)
            << PQresultErrorMessage(res);
        EXPECT_EQ(pc.conn->asyncStatus, ASYNC_STATUS_IDLE);
        // Unlike a bad overall length, malformed contents do not cost the connection, since the
        // next message can still be located.
        EXPECT_EQ(pc.conn->status, CONN_PHASE_OK);
        EXPECT_EQ(pc.peer.finish(), "");
    }
}
