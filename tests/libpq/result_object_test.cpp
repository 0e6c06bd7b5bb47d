/*
 * Tests the result object apart from query traffic: its accessors, its block allocator, the reuse
 * of cleared memory, and how a connection collects results. MakeRows and MakeFull build results by
 * hand through the allocator, and tests then read them through the accessors or directly through
 * their fields. Names, cell values and error texts live in the result's blocks, while the column
 * array, the row capacity and the command tag outlast PQclearTuples; much of what is checked
 * follows from that division. Tests that compare addresses after a clear need spares to be kept
 * and are skipped where kKeepSpares is false. The last group uses a PeerConnection only for its
 * connection object and exchanges no messages.
 */
#include "PeerConnection.h"
#include "fe-spare-cache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

using namespace libpqtest;

namespace
{
// The hooks hold the address of this object's own `texts`, so a sink has to stay where it is: a
// copy would still record into the original, and the sink must outlive any result that may raise a
// notice through it.
struct NoticeSink
{
    std::vector<std::string> texts;
    NoticeHooks hooks{RecordNotice, &texts, NULL, NULL};
};

// A result with `rows` rows of one text column "c0", filled through the allocator.
pg_result* MakeRows(const NoticeHooks& hooks, int rows)
{
    pg_result* res = PQmakeEmptyPGresult(NULL, PGRES_TUPLES_OK);
    // The result is made without a connection to take hooks from, so they are set by hand. Empty
    // hooks mean that notices go nowhere.
    res->noticeHooks = hooks;
    pqAllocColumns(res, 1);
    // Allocating columns does not set the count; the accessors' range checks rely on this field.
    res->columnCount = 1;
    res->columns[0].name = pqResultStrdup(res, "c0");
    res->columns[0].typeOid = 23;
    for (int i = 0; i < rows; ++i)
    {
        // The cell array is requested aligned because it holds a pointer. The texts are allocated
        // unaligned in between, so the next row cannot count on a suitable position.
        CellValue* row = static_cast<CellValue*>(pqResultAlloc(res, sizeof(CellValue), true));
        row->value = pqResultStrdup(res, std::to_string(i).c_str());
        row->length = static_cast<int32_t>(std::strlen(row->value));
        pqAddTuple(res, row);
    }
    return res;
}
} // namespace

TEST(ResultObject, StatusNamesAndNullResultAnswers)
{
    EXPECT_STREQ(PQresStatus(PGRES_PARTIAL_RESULT), "PGRES_PARTIAL_RESULT");
    // Codes on both sides of the valid range, 11 and -1, must not index the table of names.
    EXPECT_STREQ(PQresStatus(static_cast<ExecStatusType>(11)), "invalid ExecStatusType code");
    EXPECT_STREQ(PQresStatus(static_cast<ExecStatusType>(-1)), "invalid ExecStatusType code");

    // Without a result the accessors answer as they do for a bad index: a cell is null, a column
    // is nullable, and a parameter's modifier is -1 and not 0.
    EXPECT_EQ(PQresultStatus(NULL), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorMessage(NULL), "");
    EXPECT_EQ(PQresultErrorField(NULL, 'M'), nullptr);
    EXPECT_EQ(PQntuples(NULL), 0);
    EXPECT_EQ(PQcmdStatus(NULL), nullptr);
    EXPECT_EQ(PQgetvalue(NULL, 0, 0), nullptr);
    EXPECT_EQ(PQgetisnull(NULL, 0, 0), 1);
    EXPECT_EQ(PQfnullable(NULL, 0), 1);
    EXPECT_EQ(PQparamtypmod(NULL, 0), -1);
    EXPECT_EQ(PQnCmdDesc(NULL), 0);
}

// The printed range ends at the count minus one. Three rows give 0..2, one column gives 0..0, and
// no parameters give 0..-1, so the index 0 is already out of range there.
TEST(ResultObject, BadIndexesAnswerDefaultsWithANotice)
{
    NoticeSink sink;
    Result res(MakeRows(sink.hooks, 3));
    EXPECT_EQ(PQgetvalue(res, 5, 0), nullptr);
    EXPECT_EQ(PQfname(res, -1), nullptr);
    EXPECT_EQ(PQgetisnull(res, 0, 1), 1);
    EXPECT_EQ(PQparamtypmod(res, 0), -1);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"row number 5 is out of range 0..2\n",
                                                    "column number -1 is out of range 0..0\n",
                                                    "column number 1 is out of range 0..0\n",
                                                    "parameter number 0 is out of range 0..-1\n"}));

    // Without a receiver nothing is delivered, and the answers stay the same.
    res->noticeHooks.noticeReceiver = NULL;
    EXPECT_EQ(PQgetvalue(res, 5, 0), nullptr);
    EXPECT_EQ(sink.texts.size(), 4u);
}

TEST(ResultObject, NullCellReadsAsEmptyWithLengthZero)
{
    Result res(MakeRows(NoticeHooks{}, 1));
    // A length of -1 is what marks a null cell. Its value still points to readable text, so
    // PQgetvalue returns a usable string, while PQgetcell returns a null pointer to tell null from
    // empty.
    res->rows[0][0].length = -1;
    res->rows[0][0].value = res->emptyText;
    EXPECT_STREQ(PQgetvalue(res, 0, 0), "");
    EXPECT_EQ(PQgetlength(res, 0, 0), 0);
    EXPECT_EQ(PQgetisnull(res, 0, 0), 1);
    // Starts at 7 so that the 0 checked below must have been written by PQgetcell.
    int length = 7;
    EXPECT_EQ(PQgetcell(res, 0, 0, &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(PQgetcell(res, 1, 0, &length), nullptr);

    res->rows[0][0].length = 2;
    // A literal can stand in for the value because cells are not freed one by one; their storage
    // goes with the blocks.
    res->rows[0][0].value = const_cast<char*>("ab");
    EXPECT_STREQ(PQgetcell(res, 0, 0, &length), "ab");
    EXPECT_EQ(length, 2);
}

// Follows one block through a series of requests. A standard block counts as 65536 bytes, 8 of
// which are not available to requests, leaving 65528. allocatedBytes grows by whole blocks, not by
// the bytes handed out.
TEST(ResultObject, BlocksAreCountedAndLargeRequestsGetTheirOwn)
{
    Result res(PQmakeEmptyPGresult(NULL, PGRES_TUPLES_OK));
    // A request for zero bytes is answered with the result's shared empty text, so no block is
    // taken.
    EXPECT_EQ(pqResultAlloc(res, 0, false), static_cast<void*>(res->emptyText));
    EXPECT_EQ(res->allocatedBytes, 0u);

    // A single byte already costs a whole standard block. Its address also serves as the base for
    // the position checked further down.
    char* first = static_cast<char*>(pqResultAlloc(res, 1, false));
    EXPECT_EQ(res->allocatedBytes, 65536u);
    pqResultAlloc(res, 30000, false); // 35527 bytes stay free in the block

    char* big = static_cast<char*>(pqResultAlloc(res, 40000, false));
    ASSERT_NE(big, nullptr);
    std::memset(big, 'x', 40000);
    // 40000 bytes do not fit the 35527 that are left, so the request gets a block of its own size
    // plus 8 bytes. The standard block stays in use for later requests.
    EXPECT_EQ(res->allocatedBytes, 65536u + 40008u);

    // Still served from the standard block, aligned to 8 bytes.
    char* small = static_cast<char*>(pqResultAlloc(res, 100, true));
    // 1 + 30000 = 30001 bytes were used, and the aligned request moves up to the next multiple of
    // 8, which is 30008.
    EXPECT_EQ(small, first + 30008);
    EXPECT_EQ(res->allocatedBytes, 65536u + 40008u);

    // A small request that does not fit the rest takes a new standard block.
    pqResultAlloc(res, 30000, false);
    // 30008 + 100 = 30108 bytes were used, so another 30000 still fit and leave 5420. That is too
    // little for the 6000 requested next, which start the second standard block.
    EXPECT_EQ(res->allocatedBytes, 65536u + 40008u);
    pqResultAlloc(res, 6000, false);
    EXPECT_EQ(res->allocatedBytes, 2 * 65536u + 40008u);
}

TEST(ResultObject, ClearTuplesKeepsShapeAndLeavesNothingDangling)
{
    NoticeSink sink;
    Result res(MakeRows(sink.hooks, 200));
    // From here on, fill the other fields that point into the blocks: the message field, the error
    // text and the parameters. Clearing has to reset each of them, or it would point into freed
    // memory.
    pqSaveMessageField(res, 'M', "boom");
    pqSetResultError(res, "boom\n");
    res->parameters = static_cast<ParameterDescription*>(pqResultAlloc(res, sizeof(ParameterDescription), true));
    res->parameterCount = 1;
    std::strcpy(res->commandTag, "SELECT 200");
    // The room for row pointers is meant to survive clearing, so that refilling the result does
    // not have to grow it again.
    const int capacity = res->rowCapacity;

    PQclearTuples(res);
    EXPECT_EQ(PQntuples(res), 0);
    EXPECT_EQ(PQnfields(res), 1);
    // The type is stored in the column description itself and survives, unlike the name, which was
    // only a pointer into a block.
    EXPECT_EQ(PQftype(res, 0), 23u);
    EXPECT_EQ(PQresultStatus(res), PGRES_TUPLES_OK);
    EXPECT_STREQ(PQcmdStatus(res), "SELECT 200");
    EXPECT_EQ(res->rowCapacity, capacity);
    EXPECT_EQ(res->allocatedBytes, 0u);
    // Everything that lived in the freed blocks is gone from view.
    EXPECT_EQ(PQfname(res, 0), nullptr);
    EXPECT_STREQ(PQresultErrorMessage(res), "");
    EXPECT_EQ(PQresultErrorField(res, 'M'), nullptr);
    EXPECT_EQ(PQparamtype(res, 0), 0u);

    // The cleared result can be filled again, and the count starts from zero with one new block.
    pqResultStrdup(res, "again");
    EXPECT_EQ(res->allocatedBytes, 65536u);
}

TEST(ResultObject, ClearedRowsLeaveTheirStandardBlocksForTheNextChunk)
{
    if (!kKeepSpares)
    {
        GTEST_SKIP() << "the sanitizer build keeps no spares";
    }
    Result res(PQmakeEmptyPGresult(NULL, PGRES_TUPLES_OK));
    // Two standard blocks (the third request does not fit the first) and a large request's own.
    char* start = static_cast<char*>(pqResultAlloc(res, 30000, false));
    pqResultAlloc(res, 30000, false);
    // Two requests of 30000 leave 5528 bytes in the first block, so the third opens a new one.
    // `start` and this pointer are each the first allocation in their block and thus identify it.
    // A set is used because the order in which blocks come back does not matter.
    const std::set<char*> blocks = {start, static_cast<char*>(pqResultAlloc(res, 30000, false))};
    std::memset(pqResultAlloc(res, 40000, false), 'x', 40000);
    ASSERT_EQ(res->allocatedBytes, 2 * 65536u + 40008u);

    PQclearTuples(res);
    // The standard blocks serve the next chunk again, counted anew; the large request's block
    // went back to the system.
    char* first = static_cast<char*>(pqResultAlloc(res, 30000, false));
    // Fills the first block far enough that the next request must move on to the other one.
    pqResultAlloc(res, 30000, false);
    char* second = static_cast<char*>(pqResultAlloc(res, 30000, false));
    EXPECT_EQ((std::set<char*>{first, second}), blocks);
    // The 40008 bytes of the large block are no longer counted, so the new total is 131072.
    EXPECT_EQ(res->allocatedBytes, 2 * 65536u);
}

namespace
{
// A result with something in every field that a reader can see: three described columns with
// names, three rows, a parameter, an error text and field, a command tag, a load message and a
// chained command description.
pg_result* MakeFull(const NoticeHooks& hooks)
{
    pg_result* res = MakeRows(hooks, 3);
    // Replaces the single column of MakeRows by three. The rows keep the one cell they were made
    // with, so only column 0 may be read from this result.
    pqAllocColumns(res, 3);
    res->columnCount = 3;
    for (int i = 0; i < 3; ++i)
    {
        ColumnDescription& column = res->columns[i];
        column.name = pqResultStrdup(res, "c");
        column.schemaName = pqResultStrdup(res, "s");
        column.tableName = pqResultStrdup(res, "t");
        // Rebuilds the whole description, passing the three names back in so that they are kept.
        // Every number is nonzero, so a value left over in a later result stands out from the
        // zeros expected there.
        column = {column.name, column.schemaName, column.tableName, 77, i + 1, 1, 23, 4, 9, 1, 1};
    }
    res->parameters = static_cast<ParameterDescription*>(pqResultAlloc(res, sizeof(ParameterDescription), true));
    *res->parameters = {25, 8, 1};
    res->parameterCount = 1;
    pqSaveMessageField(res, 'M', "boom");
    pqSetResultError(res, "boom\n");
    std::strcpy(res->commandTag, "SELECT 3");
    res->loadMessageType = LoadData;
    res->loadMessageLength = 5;
    res->next = PQmakeEmptyPGresult(NULL, PGRES_COMMAND_OK);
    res->next->kind = RESULT_KIND_DESCRIPTION;
    // Allocated from the chained result, not from the head, because each result frees its own
    // blocks.
    res->next->copyText = pqResultStrdup(res->next, "copy");
    return res;
}

// Makes results until the one at the cleared result's address comes back (others may wait in the
// cache before it); NULL when it does not.
pg_result* MakeAgain(uintptr_t clearedAt, ExecStatusType status)
{
    // Holds on to the results that did not match. Freed at once, one of them could be handed out
    // again on the next turn, and the wanted one behind it would never be reached.
    std::vector<Result> others;
    for (int i = 0; i < 64; ++i)
    {
        pg_result* res = PQmakeEmptyPGresult(NULL, status);
        // Compares plain integers, since the pointer to the cleared result may no longer be used
        // itself.
        if (reinterpret_cast<uintptr_t>(res) == clearedAt)
        {
            return res;
        }
        others.emplace_back(res);
    }
    return NULL;
}

// The quotes keep a null pointer apart from an empty text and from the text "null".
std::string Text(const char* text) { return text != nullptr ? '"' + std::string(text) + '"' : "null"; }
} // namespace

TEST(ResultObject, AResultMadeAfterAClearedOneReadsNew)
{
    if (!kKeepSpares)
    {
        GTEST_SKIP() << "the sanitizer build keeps no spares";
    }
    NoticeSink sink;
    pg_result* cleared = MakeFull(sink.hooks);
    // Taken before PQclear, while the pointer is still valid.
    const auto clearedAt = reinterpret_cast<uintptr_t>(cleared);
    PQclear(cleared);
    Result res(MakeAgain(clearedAt, PGRES_COMMAND_OK));
    // Without the same object coming back, the checks below would say nothing about leftovers, so
    // the test stops here.
    ASSERT_NE(res.res, nullptr);

    // Answers are turned into text so that accessors with different return types can share one
    // table and one loop.
    struct Read
    {
        const char* accessor;
        std::string (*answer)(const pg_result*);
        std::string expected;
    };
    // The new result has no rows, columns or parameters, so index 0 is out of range and the
    // defaults for a bad index are expected, such as 1 for PQfnullable and -1 for PQparamtypmod. A
    // leftover count would bring back old values instead, for example 77 for PQftable.
    const Read reads[] = {
        {"PQresultStatus", [](const pg_result* r) { return std::to_string(PQresultStatus(r)); },
         std::to_string(PGRES_COMMAND_OK)},
        {"PQntuples", [](const pg_result* r) { return std::to_string(PQntuples(r)); }, "0"},
        {"PQnfields", [](const pg_result* r) { return std::to_string(PQnfields(r)); }, "0"},
        {"PQnparams", [](const pg_result* r) { return std::to_string(PQnparams(r)); }, "0"},
        {"PQmsglength", [](const pg_result* r) { return std::to_string(PQmsglength(r)); }, "0"},
        {"PQcmdStatus", [](const pg_result* r) { return Text(PQcmdStatus(r)); }, "\"\""},
        {"PQresultErrorMessage", [](const pg_result* r) { return Text(PQresultErrorMessage(r)); }, "\"\""},
        {"PQresultErrorField", [](const pg_result* r) { return Text(PQresultErrorField(r, 'M')); }, "null"},
        {"PQfname", [](const pg_result* r) { return Text(PQfname(r, 0)); }, "null"},
        {"PQfschemaName", [](const pg_result* r) { return Text(PQfschemaName(r, 0)); }, "null"},
        {"PQftableName", [](const pg_result* r) { return Text(PQftableName(r, 0)); }, "null"},
        {"PQftable", [](const pg_result* r) { return std::to_string(PQftable(r, 0)); }, "0"},
        {"PQftablecol", [](const pg_result* r) { return std::to_string(PQftablecol(r, 0)); }, "0"},
        {"PQftype", [](const pg_result* r) { return std::to_string(PQftype(r, 0)); }, "0"},
        {"PQfsize", [](const pg_result* r) { return std::to_string(PQfsize(r, 0)); }, "0"},
        {"PQfmod", [](const pg_result* r) { return std::to_string(PQfmod(r, 0)); }, "0"},
        {"PQfnullable", [](const pg_result* r) { return std::to_string(PQfnullable(r, 0)); }, "1"},
        {"PQfidentity", [](const pg_result* r) { return std::to_string(PQfidentity(r, 0)); }, "0"},
        {"PQfinfo",
         [](const pg_result* r) {
             // The nullable flag is 1 here while the other numbers are 0, in line with what
             // PQfnullable answers for a column that does not exist.
             const pg_column_info info = PQfinfo(r, 0);
             return Text(info.name) + " " + Text(info.schemaName) + " " + Text(info.tableName) + " " +
                    std::to_string(info.tableOid) + " " + std::to_string(info.columnNumber) + " " +
                    std::to_string(info.typeOid) + " " + std::to_string(info.typeModifier) + " " +
                    std::to_string(info.nullable) + " " + std::to_string(info.identity);
         },
         "null null null 0 0 0 0 1 0"},
        {"PQgetvalue", [](const pg_result* r) { return Text(PQgetvalue(r, 0, 0)); }, "null"},
        {"PQgetlength", [](const pg_result* r) { return std::to_string(PQgetlength(r, 0, 0)); }, "0"},
        {"PQgetisnull", [](const pg_result* r) { return std::to_string(PQgetisnull(r, 0, 0)); }, "1"},
        {"PQparamtype", [](const pg_result* r) { return std::to_string(PQparamtype(r, 0)); }, "0"},
        {"PQparamtypmod", [](const pg_result* r) { return std::to_string(PQparamtypmod(r, 0)); }, "-1"},
        {"PQparamnotnull", [](const pg_result* r) { return std::to_string(PQparamnotnull(r, 0)); }, "0"},
        {"PQnCmdDesc", [](const pg_result* r) { return std::to_string(PQnCmdDesc(r)); }, "0"},
    };
    for (const Read& read : reads)
    {
        EXPECT_EQ(read.answer(res), read.expected) << read.accessor;
    }
    // The bad indexes above tell no one: the new result has no receiver.
    EXPECT_EQ(sink.texts, std::vector<std::string>{});
    // These fields are compared directly. MakeFull had set the load message type to LoadData and
    // had filled blocks, so both must have been reset.
    EXPECT_EQ(res->kind, RESULT_KIND_ORDINARY);
    EXPECT_EQ(res->loadMessageType, LastMessage);
    EXPECT_EQ(res->allocatedBytes, 0u);
}

TEST(ResultObject, ColumnsAndRowsOfAResultMadeAfterAClearedOneStartEmpty)
{
    if (!kKeepSpares)
    {
        GTEST_SKIP() << "the sanitizer build keeps no spares";
    }
    pg_result* cleared = MakeFull(NoticeHooks{});
    const auto clearedAt = reinterpret_cast<uintptr_t>(cleared);
    PQclear(cleared);
    Result res(MakeAgain(clearedAt, PGRES_TUPLES_OK));
    ASSERT_NE(res.res, nullptr);
    // The cleared result had three columns and this one asks for two, so a column array that was
    // kept would be large enough to be used again with its old contents.
    ASSERT_TRUE(pqAllocColumns(res, 2));
    res->columnCount = 2;
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(PQfname(res, i), nullptr);
        EXPECT_EQ(PQftable(res, i), 0u);
        EXPECT_EQ(PQftablecol(res, i), 0);
        EXPECT_EQ(PQftype(res, i), 0u);
        EXPECT_EQ(PQfsize(res, i), 0);
        EXPECT_EQ(PQfmod(res, i), 0);
        // Expects 0, unlike the 1 in the test above: the column exists now and its field was
        // zeroed, so this is not the answer for a bad index.
        EXPECT_EQ(PQfnullable(res, i), 0);
        EXPECT_EQ(PQfidentity(res, i), 0);
        EXPECT_EQ(res->columns[i].format, 0);
    }

    // One row is a single array with a cell per column, so both cells come from one request.
    CellValue* row = static_cast<CellValue*>(pqResultAlloc(res, 2 * sizeof(CellValue), true));
    row[0] = {1, pqResultStrdup(res, "a")};
    row[1] = {-1, res->emptyText};
    ASSERT_EQ(pqAddTuple(res, row), 1);
    EXPECT_EQ(PQntuples(res), 1);
    EXPECT_STREQ(PQgetvalue(res, 0, 0), "a");
    EXPECT_EQ(PQgetisnull(res, 0, 1), 1);
}

// With no spares kept, a result used after PQclear, or cleared twice, is freed memory: ASan
// reports the fault instead of the cache hiding it (a double PQclear would hand one object to two
// later owners).
TEST(ResultObjectDeathTest, AddressSanitizerSeesAResultUsedAfterItWasCleared)
{
#ifndef KESTOVA_SANITIZE
    GTEST_SKIP() << "only the sanitizer build reports uses after free";
#endif
    // Each entry is a way to touch a result that has already been cleared.
    const struct
    {
        const char* fault;
        void (*use)(pg_result*);
    } faults[] = {
        {"read after PQclear", [](pg_result* res) { std::printf("%d\n", PQresultStatus(res)); }},
        {"PQclear twice", [](pg_result* res) { PQclear(res); }},
    };
    for (const auto& f : faults)
    {
        // The statement runs in a child process, so the abort does not end the test run. Making
        // and clearing the result inside it keeps the whole fault in the child, and the last
        // argument is matched against what the child writes to stderr.
        EXPECT_DEATH(
            {
                pg_result* res = MakeRows(NoticeHooks{}, 3);
                PQclear(res);
                f.use(res);
            },
            "heap-use-after-free")
            << f.fault;
    }
}

TEST(ResultObject, ErrorTextsAndFields)
{
    Result res(PQmakeEmptyPGresult(NULL, PGRES_FATAL_ERROR));
    pqSaveMessageField(res, 'C', "first");
    pqSaveMessageField(res, 'C', "second");
    // Saving the same field code again does not replace the text in the caller's hands but hides
    // it: the lookup finds the latest one.
    EXPECT_STREQ(PQresultErrorField(res, 'C'), "second");
    EXPECT_EQ(PQresultErrorField(res, 'D'), nullptr);

    pqSetResultError(res, "");
    EXPECT_EQ(res->errorText, nullptr);
    // The first piece is added while errorText is still null, so catenating has to work without an
    // earlier text.
    pqCatenateResultError(res, "A\n");
    pqCatenateResultError(res, "B\n");
    EXPECT_STREQ(PQresultErrorMessage(res), "A\nB\n");
}

TEST(ResultObject, InternalNoticeCarriesFieldsAndText)
{
    std::vector<const char*> seen;
    struct Capture
    {
        // A static member, so that it converts to the plain function pointer the hooks take. It
        // copies the texts into strings and does not keep the result, which it was only lent.
        static void Receive(void* arg, const pg_result* res)
        {
            auto* out = static_cast<std::vector<std::string>*>(arg);
            out->push_back(PQresultErrorMessage(res));
            out->push_back(PQresultErrorField(res, 'S'));
            out->push_back(PQresultErrorField(res, 'M'));
            out->push_back(PQresStatus(PQresultStatus(res)));
        }
    };
    std::vector<std::string> out;
    NoticeHooks hooks{Capture::Receive, &out, NULL, NULL};
    pqInternalNotice(&hooks, "value %d", 7);
    // The full message ends with a newline, while the 'M' field holds the bare text.
    EXPECT_EQ(out, (std::vector<std::string>{"value 7\n", "NOTICE", "value 7", "PGRES_NONFATAL_ERROR"}));
}

TEST(ConnectionResult, ErrorResultsAccumulateAndHandOutAgreesWithErrorMessage)
{
    PeerConnection pc;
    printfPQExpBuffer(&pc.conn->errorMessage, "A\n");
    pqSaveErrorResult(pc.conn);
    printfPQExpBuffer(&pc.conn->errorMessage, "B\n");
    pqSaveErrorResult(pc.conn);
    // Overwrites the connection's message after both saves. The checks below can then tell that
    // handing out the result puts its own collected text back in place of "other".
    printfPQExpBuffer(&pc.conn->errorMessage, "other\n");

    Result res(pqPrepareAsyncResult(pc.conn));
    EXPECT_EQ(PQresultStatus(res), PGRES_FATAL_ERROR);
    EXPECT_STREQ(PQresultErrorMessage(res), "A\nB\n");
    EXPECT_EQ(pc.error(), "A\nB\n");
    // The result now belongs to the caller, and the connection must not keep a second pointer to
    // it.
    EXPECT_EQ(pc.conn->result, nullptr);

    // Nothing current: a fresh error result.
    Result none(pqPrepareAsyncResult(pc.conn));
    EXPECT_EQ(PQresultStatus(none), PGRES_FATAL_ERROR);
}

TEST(ConnectionResult, CommandDescriptionsStayChainedBehindTheOrdinaryResult)
{
    PeerConnection pc;
    auto description = [](const char* tag) {
        pg_result* d = PQmakeEmptyPGresult(NULL, PGRES_COMMAND_OK);
        d->kind = RESULT_KIND_DESCRIPTION;
        std::strcpy(d->commandTag, tag);
        return d;
    };
    pqAssignConnResult(pc.conn, description("first"));
    pqAssignConnResult(pc.conn, description("second"));
    pg_result* ordinary = PQmakeEmptyPGresult(NULL, PGRES_TUPLES_OK);
    // Arrives after two descriptions but must become the head of the chain, with those two behind
    // it in their order. The third, assigned later, goes to the end.
    pqAssignConnResult(pc.conn, ordinary);
    pqAssignConnResult(pc.conn, description("third"));

    ASSERT_EQ(pc.conn->result, ordinary);
    ASSERT_EQ(PQnCmdDesc(ordinary), 3);
    EXPECT_STREQ(PQcmdDescCommand(ordinary, 0), "first");
    EXPECT_STREQ(PQcmdDescCommand(ordinary, 2), "third");
    EXPECT_EQ(PQcmdDescCommand(ordinary, 3), nullptr);
}

TEST(ConnectionResult, ParameterStatusReplacesEntriesAndReadsVersions)
{
    struct Case
    {
        const char* serverVersion;
        int expected;
    };
    // The number is major * 10000 + minor * 100 + revision: v12.3.4 gives 120000 + 300 + 4.
    // Without the leading v or without a minor part the answer is 0. "7.2.1" comes after a valid
    // version on purpose, as this shows that the old number is not kept.
    const Case cases[] = {{"v7.2", 70200}, {"v12.3.4", 120304}, {"7.2.1", 0}, {"v9", 0}};
    PeerConnection pc;
    for (const Case& c : cases)
    {
        pqSaveParameterStatus(pc.conn, "server_version", c.serverVersion);
        EXPECT_EQ(pc.conn->serverVersion, c.expected) << c.serverVersion;
    }
    int entries = 0;
    for (ParameterStatusEntry* p = pc.conn->parameterStatus; p != NULL; p = p->next)
    {
        ++entries;
        EXPECT_STREQ(p->value, "v9");
    }
    // Four saves under one name leave a single entry with the latest value.
    EXPECT_EQ(entries, 1);

    // The text is decimal: 196613 is 3 * 65536 + 5, so major 3 and minor 5.
    pqSaveParameterStatus(pc.conn, "protocol_version", "196613");
    EXPECT_EQ(pc.conn->protocolVersion, 0x30005u);
}
