/*
 * Drives the client's query functions against a scripted peer and checks both directions: the
 * bytes a call sends and the result it builds from the scripted answer. A test queues expect and
 * send steps on pc.peer first, then makes the client call, and finish() reports whether the script
 * was met. The sending tests cover refusals and message layouts. The partial-result tests follow
 * one cycle: a call returns a part, the caller clears its rows and lends the same object back with
 * a NULL query, and this repeats until the final status, with conn->rowsPending set while a part
 * is out.
 */
#include "PeerConnection.h"

#include <gtest/gtest.h>

using namespace libpqtest;

namespace
{
// Compared as the whole error text. Unlike the other refusals checked here, it ends without a
// newline.
const char* const kMultipleCommands =
    "Multiple commands cannot be active on the same connection. Consider increasing ResultBufferSize or fetching "
    "all results before initiating another command.";

// With 1007-byte values every row takes 1024 bytes of the result's blocks
// (a 16-byte cell array and the value with its NUL), so the third block, at
// which a buffer limit of 131072 is reached, is obtained during row 128.
constexpr int kRowsPerPart = 128;

// The row number leads and padding follows, so row 5 is "5" and 1006 times 'x'. Every row has the
// same size but its own text, which exposes a lost, repeated or reordered row.
std::string RowValue(int i)
{
    std::string v = std::to_string(i);
    // The length must stay 1007: together with the NUL and the 16-byte cell array it makes the
    // 1024 bytes that kRowsPerPart is derived from.
    v.resize(1007, 'x');
    return v;
}

// Covers the half-open range from..to-1, one DataRow message per row.
Bytes Rows(int from, int to)
{
    Bytes out;
    for (int i = from; i < to; ++i)
    {
        out += DataRow({RowValue(i)});
    }
    return out;
}

// The command tag carries the count of the whole SELECT, so a split result reports that total with
// its last part, not the rows of that part.
Bytes SelectRows(int count)
{
    return TextColumns(1) + Rows(0, count) + CommandComplete("SELECT " + std::to_string(count)) + ReadyForQuery();
}

// `first` is the row's number within the whole SELECT, while PQgetvalue counts from the start of
// the part: with first = 128, row 0 must hold the text of row 128. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void ExpectRows(const pg_result* res, int first, int count)
{
    ASSERT_EQ(PQntuples(res), count);
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(std::string(PQgetvalue(res, i, 0)), RowValue(first + i)) << "row " << i;
    }
}

// The Bind, describe-portal, execute and sync of one extended execution.
Bytes ExtendedExecution(const Bytes& bind)
{
    return bind + WireMessage('D').byte('P').str("") + WireMessage('E').str("").int32(0) + Sync();
}
} // namespace

// The broken conditions pile up, since no step restores the one before. The last message therefore
// also shows an order of checks: the connection is both busy and bad by then, and the bad
// connection is what gets reported.
TEST(QuerySending, RefusalsNameTheirReason)
{
    PeerConnection pc;
    EXPECT_EQ(PQexec(pc.conn, NULL), nullptr);
    EXPECT_EQ(pc.error(), "command string is a null pointer\n");
    EXPECT_EQ(PQprepare(pc.conn, NULL, "q", 0, NULL), nullptr);
    EXPECT_EQ(pc.error(), "statement name is a null pointer\n");
    EXPECT_EQ(PQsendQueryPreparedWithTypes(pc.conn, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, 0), 0);
    EXPECT_EQ(pc.error(), "statement name is a null pointer\n");

    // Major version 2 in the upper 16 bits, one below what describe needs.
    pc.conn->protocolVersion = 0x20000;
    EXPECT_EQ(PQsendDescribe(pc.conn, 'S', "s"), 0);
    EXPECT_EQ(pc.error(), "function requires at least protocol version 3.0\n");

    pc.conn->asyncStatus = ASYNC_STATUS_BUSY;
    EXPECT_EQ(PQsendQuery(pc.conn, "q"), 0);
    EXPECT_EQ(pc.error(), "another command is already in progress\n");

    pc.conn->status = CONN_PHASE_BAD;
    EXPECT_EQ(PQsendQuery(pc.conn, "q"), 0);
    EXPECT_EQ(pc.error(), "no connection to the server\n");
    EXPECT_EQ(PQsendClosePrepared(pc.conn, "s"), 0);
    // Nothing of the above reached the server.
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(QuerySending, PrepareAndParseSendParseAndSync)
{
    PeerConnection pc;
    // Type OIDs are 64 bits wide in the interface but 32 on the wire, so only the low half is
    // sent: 0xABCDEF0000000019 becomes 0x19, which is 25.
    const uint64_t types[] = {23, 0xABCDEF0000000019ull};
    pc.peer.expect(WireMessage('P').str("s1").str("select $1, $2").int16(2).int32(23).int32(25) + Sync())
        .send(WireMessage('1') + ReadyForQuery());
    Result prepared(PQprepare(pc.conn, "s1", "select $1, $2", 2, types));
    EXPECT_EQ(PQresultStatus(prepared), PGRES_COMMAND_OK);
    EXPECT_EQ(pc.conn->queryClass, 2);

    pc.peer.expect(WireMessage('P').str("s2").str("q").int16(0) + Sync()).send(WireMessage('1') + ReadyForQuery());
    // A parameter count of 3 without a type array sends a type count of 0. Announcing 3 would make
    // the server read OIDs that do not follow.
    Result untyped(PQprepare(pc.conn, "s2", "q", 3, NULL));
    EXPECT_EQ(PQresultStatus(untyped), PGRES_COMMAND_OK);

    pc.peer.expect(WireMessage('P').str("").str("insert").int16(0) + Sync())
        .send(WireMessage('1') + ReadyForQuery());
    Result parsed(PQparse(pc.conn, "insert"));
    EXPECT_EQ(PQresultStatus(parsed), PGRES_COMMAND_OK);
    EXPECT_EQ(pc.peer.finish(), "");
}

// Checks the whole Bind layout: the format list, the parameter count, one type OID per parameter
// directly after that count, then each value behind its length, and last the result format.
TEST(QuerySending, BindCarriesFormatsTypeOidsNullsAndValues)
{
    PeerConnection pc;
    // The second OID is cut to its low 32 bits as well: 0x17, which is 23.
    const uint64_t types[] = {25, 0xFFFFFFFF00000017ull, 17};
    const char* values[] = {"ab", NULL, "xyz"};
    // The NULL parameter has length 0 here but goes out as length -1 with no bytes. The missing
    // pointer makes it null, not the length, so an empty value stays distinguishable.
    const int lengths[] = {2, 0, 3};
    const int formats[] = {0, 0, 1};
    const Bytes bind = WireMessage('B').str("").str("stmt").int16(3).int16(0).int16(0).int16(1).int16(3)
                           .int32(25).int32(23).int32(17).int32(2).raw("ab").int32(-1).int32(3).raw("xyz")
                           .int16(1).int16(0);
    pc.peer.expect(ExtendedExecution(bind))
        .send(WireMessage('2') + TextColumns(1) + DataRow({"r"}) + CommandComplete("SELECT 1") + ReadyForQuery());
    // UINT64_MAX as the row limit keeps the rows from being split by count, hence PGRES_TUPLES_OK
    // and not a partial status.
    Result first(PQexecPreparedLargeWithTypesFirst(pc.conn, "stmt", 3, types, values, lengths, NULL, NULL, formats, 0,
                                                   NULL, UINT64_MAX));
    EXPECT_EQ(PQresultStatus(first), PGRES_TUPLES_OK) << pc.error();
    EXPECT_STREQ(PQgetvalue(first, 0, 0), "r");
    EXPECT_EQ(pc.conn->queryClass, 1);
    EXPECT_EQ(PQgetNextResult(pc.conn, first), nullptr);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(QuerySending, BindSendsChunkedValuesAsOneValue)
{
    PeerConnection pc;
    const char* chunks0[] = {"abcd", "", "efghij"};
    const int chunkLengths0[] = {4, 0, 6};
    const char* const* perParam[] = {chunks0, NULL};
    // With chunk counts given, an entry of the value array points to an array of chunks and not to
    // text. The cast only fits that to the parameter's type; chunkCounts and chunkLengths must
    // describe the same arrays.
    const char* const* values = reinterpret_cast<const char* const*>(perParam);
    // The total over all chunks, 4 + 0 + 6 = 10, which becomes the single length on the wire. The
    // empty middle chunk adds nothing.
    const int lengths[] = {10, 0};
    const int chunkCounts[] = {3, 0};
    const int* chunkLengths[] = {chunkLengths0, NULL};
    // Without a format array the format count is 0, and without a type array no OIDs follow the
    // parameter count of 2, so the first value's length comes next. The second parameter has no
    // chunk array and is sent as null.
    const Bytes bind = WireMessage('B').str("").str("s").int16(0).int16(2).int32(10).raw("abcdefghij").int32(-1)
                           .int16(1).int16(1);
    pc.peer.expect(ExtendedExecution(bind)).send(WireMessage('2') + WireMessage('n') + CommandComplete("INSERT 0 1") +
                                                 ReadyForQuery());
    Result res(PQexecPreparedLargeWithTypesFirst(pc.conn, "s", 2, NULL, values, lengths, chunkCounts, chunkLengths,
                                                 NULL, 1, NULL, UINT64_MAX));
    EXPECT_EQ(PQresultStatus(res), PGRES_COMMAND_OK) << pc.error();
    EXPECT_STREQ(PQcmdStatus(res), "INSERT 0 1");
    EXPECT_EQ(PQgetNextResult(pc.conn, res), nullptr);

    // No parameters: neither type OIDs nor values follow the count.
    const uint64_t unused[] = {23};
    // The type array is passed but must be ignored, because the parameter count of 0 decides.
    pc.peer.expect(ExtendedExecution(WireMessage('B').str("").str("s").int16(0).int16(0).int16(1).int16(0)))
        .send(WireMessage('2') + WireMessage('n') + CommandComplete("SET") + ReadyForQuery());
    Result none(PQexecPreparedLargeWithTypesFirst(pc.conn, "s", 0, unused, NULL, NULL, NULL, NULL, NULL, 0, NULL,
                                                  UINT64_MAX));
    EXPECT_STREQ(PQcmdStatus(none), "SET");
    EXPECT_EQ(PQgetNextResult(pc.conn, none), nullptr);
    EXPECT_EQ(pc.peer.finish(), "");
}

// Both calls work while another command is running and leave asyncStatus as it was. Neither
// message is followed by a Sync, since no answer of its own is awaited.
TEST(QuerySending, CloseAndClientErrorReportNeedNoIdleConnection)
{
    PeerConnection pc;
    pc.conn->asyncStatus = ASYNC_STATUS_BUSY;
    pc.peer.expect(WireMessage('C').byte('S').str("plan_7"))
        .expect(WireMessage('e').str("Loader.cpp").int32(42).str("Load").str("file is gone"));
    EXPECT_EQ(PQsendClosePrepared(pc.conn, "plan_7"), 1);
    // Returns 0 even though the message reaches the peer, whereas PQsendClosePrepared answers 1.
    // The close was issued first and must also come first on the wire.
    EXPECT_EQ(PQsendErrorMsg(pc.conn, "Loader.cpp", 42, "Load", "file is gone"), 0);
    EXPECT_EQ(pc.conn->asyncStatus, ASYNC_STATUS_BUSY);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(QuerySending, FailedSendReportsTheReason)
{
    PeerConnection pc;
    pc.peer.closeConnection();
    // Waits until the peer has really closed; otherwise PQexec could still find an open socket and
    // the outcome would depend on timing.
    ASSERT_TRUE(pc.peer.waitIdle());
    EXPECT_EQ(PQexec(pc.conn, "q"), nullptr);
    EXPECT_NE(pc.error(), "");
    // Back to idle, so that a failed send does not make later commands be refused as already in
    // progress.
    EXPECT_EQ(pc.conn->asyncStatus, ASYNC_STATUS_IDLE);
}

TEST(PartialResults, BufferLimitSplitsAtTheThirdBlockAndContinuesToTheLastRow)
{
    PeerConnection pc;
    pc.conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
    // 2 * 128 + 44 = 300 rows, which arrive as parts of 128, 128 and 44.
    const int total = 2 * kRowsPerPart + 44;
    pc.peer.expect(Query("big")).send(SelectRows(total));

    Result res(PQexec(pc.conn, "big"));
    ASSERT_EQ(PQresultStatus(res), PGRES_PARTIAL_RESULT) << pc.error();
    // Three blocks of 65536 bytes: the third one took the result over the limit.
    EXPECT_EQ(res->allocatedBytes, 196608u);
    ExpectRows(res, 0, kRowsPerPart);
    EXPECT_EQ(pc.conn->rowsPending, 1);

    // While the part is out, every new command is refused without a byte sent.
    EXPECT_EQ(PQexec(pc.conn, "other"), nullptr);
    EXPECT_EQ(pc.error(), kMultipleCommands);
    EXPECT_EQ(PQprepare(pc.conn, "s", "q", 0, NULL), nullptr);
    EXPECT_EQ(PQparse(pc.conn, "q"), nullptr);
    EXPECT_EQ(PQdescribePrepared(pc.conn, "s"), nullptr);
    EXPECT_EQ(pc.error(), kMultipleCommands);

    int seen = kRowsPerPart;
    while (PQresultStatus(res) == PGRES_PARTIAL_RESULT)
    {
        // Clearing drops the rows already seen and sets the byte count back to 0, so the next part
        // again has room for 128 rows.
        PQclearTuples(res);
        // The column name lived in the freed blocks and is gone, while the column itself is kept,
        // as PQnfields shows after the loop.
        EXPECT_EQ(PQfname(res, 0), nullptr);
        // Ownership passes to the call along with the pointer. Without release() the wrapper would
        // free the object that the call fills again.
        pg_result* lent = res.release();
        res.reset(PQexecLargeFirst(pc.conn, NULL, lent, 300));
        ASSERT_EQ(res.res, lent);
        // With 300 rows this expects min(128, 172) = 128 in the first round and min(128, 44) = 44
        // in the second.
        ExpectRows(res, seen, std::min(kRowsPerPart, total - seen));
        seen += PQntuples(res);
    }
    EXPECT_EQ(seen, total);
    EXPECT_EQ(PQresultStatus(res), PGRES_FINAL_RESULT);
    EXPECT_STREQ(PQcmdStatus(res), "SELECT 300");
    EXPECT_EQ(PQnfields(res), 1);
    EXPECT_EQ(pc.conn->rowsPending, 0);
    EXPECT_EQ(PQgetNextResult(pc.conn, res), nullptr);

    Result next = Exec(pc, "after", CommandComplete("SET") + ReadyForQuery());
    EXPECT_EQ(PQresultStatus(next), PGRES_COMMAND_OK);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(PartialResults, SplitHappensExactlyAtTheLimit)
{
    struct Case
    {
        int limit;
        int rows;
        ExecStatusType firstStatus;
        int firstRows;
    };
    // 127 rows stay within two blocks, exactly 131072 bytes, and are not split; one more row needs
    // the third block and splits. A limit of 0 switches splitting off, even for 384 rows.
    const Case cases[] = {
        {131072, kRowsPerPart - 1, PGRES_TUPLES_OK, kRowsPerPart - 1},
        {131072, kRowsPerPart, PGRES_PARTIAL_RESULT, kRowsPerPart},
        {0, 3 * kRowsPerPart, PGRES_TUPLES_OK, 3 * kRowsPerPart},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.limit) + " / " + std::to_string(c.rows));
        PeerConnection pc;
        pc.conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
        pc.conn->resultBufferLimit = c.limit;
        Result res = Exec(pc, "q", SelectRows(c.rows));
        EXPECT_EQ(PQresultStatus(res), c.firstStatus);
        ExpectRows(res, 0, c.firstRows);
        if (c.firstStatus == PGRES_PARTIAL_RESULT)
        {
            // The last part may hold no rows at all.
            PQclearTuples(res);
            pg_result* lent = res.release();
            // The split came with row 128, before the end of the SELECT had been read. The
            // continuation finds only the command tag, so it is final, holds no rows and still
            // says "SELECT 128".
            res.reset(PQexecLarge(pc.conn, NULL, lent, 0));
            EXPECT_EQ(PQresultStatus(res), PGRES_FINAL_RESULT);
            EXPECT_EQ(PQntuples(res), 0);
            EXPECT_STREQ(PQcmdStatus(res), ("SELECT " + std::to_string(c.rows)).c_str());
            EXPECT_EQ(PQgetNextResult(pc.conn, res), nullptr);
        }
        EXPECT_EQ(pc.peer.finish(), "");
    }
}

TEST(PartialResults, RowLimitSplitsByRowCount)
{
    PeerConnection pc;
    pc.peer.expect(Query("q")).send(SelectRows(301));
    // Only the row limit acts here: clientType is not set to buffer limited, so the 300 rows, over
    // 300000 bytes, come in one part.
    Result res(PQexecLargeFirst(pc.conn, "q", NULL, 300));
    ASSERT_EQ(PQresultStatus(res), PGRES_PARTIAL_RESULT);
    ExpectRows(res, 0, 300);
    PQclearTuples(res);
    pg_result* lent = res.release();
    res.reset(PQexecLargeFirst(pc.conn, NULL, lent, 300));
    EXPECT_EQ(PQresultStatus(res), PGRES_FINAL_RESULT);
    ExpectRows(res, 300, 1);
    EXPECT_EQ(PQgetNextResult(pc.conn, res), nullptr);

    // PQexec sets no row limit: never a part.
    Result whole = Exec(pc, "q", SelectRows(301));
    EXPECT_EQ(PQresultStatus(whole), PGRES_TUPLES_OK);
    EXPECT_EQ(PQntuples(whole), 301);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(PartialResults, ErrorWhileContinuingReplacesTheLentResult)
{
    PeerConnection pc;
    pc.conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
    // Five rows follow the first part before the error, so the continuation is already collecting
    // rows when it fails.
    pc.peer.expect(Query("q")).send(TextColumns(1) + Rows(0, kRowsPerPart + 5) + ErrorResponse("57014", "canceled") +
                                    ReadyForQuery());
    Result res(PQexecLargeFirst(pc.conn, "q", NULL, 300));
    ASSERT_EQ(PQresultStatus(res), PGRES_PARTIAL_RESULT);
    PQclearTuples(res);
    // release() runs before reset(), so the wrapper no longer owns the lent object when the call
    // hands out the error result in its place.
    res.reset(PQexecLargeFirst(pc.conn, NULL, res.release(), 300));
    EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorMessage(res), "ERROR 57014:  canceled\n");
    EXPECT_EQ(PQgetNextResult(pc.conn, res), nullptr);
    EXPECT_EQ(pc.peer.finish(), "");
}

// Freeing a part instead of lending it back must not leave the connection
// refusing every command: the next command reads and drops the rest first.
TEST(PartialResultsMended, AbandonedPartIsDrainedByTheNextCommand)
{
    PeerConnection pc;
    pc.conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
    // 391 rows leave 263 unread after the first part, enough for two more splits, so draining must
    // not stop where another part would be full.
    pc.peer.expect(Query("big")).send(SelectRows(3 * kRowsPerPart + 7));
    Result part(PQexec(pc.conn, "big"));
    ASSERT_EQ(PQresultStatus(part), PGRES_PARTIAL_RESULT);
    part.reset(NULL);

    Result next = Exec(pc, "next", TextColumns(1) + DataRow({"fresh"}) + CommandComplete("SELECT 1") +
                                       ReadyForQuery());
    ASSERT_EQ(PQresultStatus(next), PGRES_TUPLES_OK) << pc.error();
    EXPECT_STREQ(PQgetvalue(next, 0, 0), "fresh");
    EXPECT_EQ(pc.conn->rowsPending, 0);
    EXPECT_EQ(pc.peer.finish(), "");
}

// Only the part this connection handed out may be lent back to it; anything
// else is refused and stays the caller's to free (once).
TEST(PartialResultsMended, LendingBackAForeignResultIsRefused)
{
    PeerConnection pc;
    pc.conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
    // It has the status of a part but was not handed out by this connection, so a check of the
    // status alone would let it through.
    Result foreign(PQmakeEmptyPGresult(NULL, PGRES_PARTIAL_RESULT));

    // An idle connection has no part out.
    EXPECT_EQ(PQexecLargeFirst(pc.conn, NULL, foreign, 300), nullptr);
    EXPECT_EQ(pc.error(), "result to continue is not a partial result of this connection\n");
    EXPECT_EQ(pc.conn->result, nullptr);

    // 257 rows give parts of 128, 128 and 1, so the real part is continued twice.
    pc.peer.expect(Query("big")).send(SelectRows(2 * kRowsPerPart + 1));
    Result part(PQexec(pc.conn, "big"));
    ASSERT_EQ(PQresultStatus(part), PGRES_PARTIAL_RESULT);
    // A busy connection with a part out still refuses a result that is not that part.
    EXPECT_EQ(PQexecLarge(pc.conn, NULL, foreign, 300), nullptr);
    EXPECT_EQ(PQexecPreparedLargeWithTypesFirst(pc.conn, "s", 0, NULL, NULL, NULL, NULL, NULL, NULL, 0, foreign, 0),
              nullptr);

    // The real part continues as usual, and once final it cannot be lent again.
    PQclearTuples(part);
    part.reset(PQexecLargeFirst(pc.conn, NULL, part.release(), 300));
    ASSERT_EQ(PQresultStatus(part), PGRES_PARTIAL_RESULT);
    PQclearTuples(part);
    part.reset(PQexecLargeFirst(pc.conn, NULL, part.release(), 300));
    ASSERT_EQ(PQresultStatus(part), PGRES_FINAL_RESULT);
    EXPECT_EQ(PQexecLargeFirst(pc.conn, NULL, part, 300), nullptr);
    EXPECT_EQ(PQgetNextResult(pc.conn, NULL), nullptr);
    EXPECT_EQ(pc.peer.finish(), "");
}

TEST(PartialResultsMended, APartMayOutliveItsConnection)
{
    Result part;
    {
        PeerConnection pc;
        pc.conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
        // Moves the part into the outer wrapper, which is destroyed after the connection. Half of
        // the 256 rows are still unread at that point.
        part.reset(Exec(pc, "big", SelectRows(2 * kRowsPerPart)).release());
        ASSERT_EQ(PQresultStatus(part), PGRES_PARTIAL_RESULT);
        freePGconn(pc.conn);
        // The connection is already freed, so the PeerConnection must not keep a pointer to it
        // when it goes out of scope.
        pc.conn = NULL;
    }
    ExpectRows(part, 0, kRowsPerPart);
}
