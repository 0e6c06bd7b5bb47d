// Values supplied at execution: asked for set by set and parameter by parameter, put in
// pieces, checked as they come, and handed to the driver only when all are in.

#include "ErrorException.h"
#include "ParameterFixture.h"

#include <cstring>
#include <functional>

namespace {

using Sets = std::vector<std::vector<std::string>>;

// Each test prepares a query, binds its parameters and gets SQL_NEED_DATA from the start before it
// touches execution->Data(), which then drives the dialogue.
class DataAtExecution : public ParameterFixture {
protected:
    // Walks the values due: for each, checks its token and puts its pieces.
    struct Due {
        SQLPOINTER token;
        std::vector<std::string> pieces;
    };

    // The values must be listed in the order the kit asks for them. The last NextParameter does
    // more than end the loop: it also closes the final value, so it has to be called before
    // Execute. A failed ASSERT leaves only this helper, and the calling test goes on.
    void PutAll(const std::vector<Due>& due)
    {
        Kit::DataAtExecution& data = *execution->Data();
        for (const Due& value : due) {
            ASSERT_TRUE(data.NextParameter());
            EXPECT_EQ(value.token, data.Token());
            for (const std::string& piece : value.pieces) {
                // The length is passed explicitly, so an empty piece counts as zero bytes and a
                // piece may hold NUL bytes, as UTF-16 text does.
                data.Put(const_cast<char*>(piece.data()), static_cast<SQLLEN>(piece.size()));
            }
        }
        EXPECT_FALSE(data.NextParameter());
    }

    // Gives "none" when nothing is thrown, so a call that wrongly succeeds shows up as a mismatch.
    // Exceptions of other types pass through and fail the test.
    static std::string StateOf(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const Kit::ErrorException& e) {
            return e.GetSqlState();
        }
        return "none";
    }
};

TEST_F(DataAtExecution, ArrayAsksRowByRowAndValuesArriveWhole)
{
    Prepare("INSERT ?, ?, ?");
    shape.size = 2;
    // These elements hold no data: their addresses are the tokens. The buffer length given to Bind
    // is the step between rows, so the second row's token is &tokens[1].
    SQLINTEGER tokens[2] = {};
    // Both forms ask for data at execution; the macro with 100 yields -200, a length that must not
    // be taken for an error.
    SQLLEN atExec[2] = {SQL_DATA_AT_EXEC, SQL_LEN_DATA_AT_EXEC(100)};
    // Only the second number is asked for, since the first is bound as ordinary text. One column
    // thus mixes bound and late values.
    char numbers[2][4] = {"7", ""};
    SQLLEN numberLengths[2] = {SQL_NTS, SQL_DATA_AT_EXEC};
    char16_t wideTokens[2] = {};
    SQLLEN wideLengths[2] = {SQL_DATA_AT_EXEC, SQL_NULL_DATA};
    Bind(SQL_C_CHAR, SQL_VARCHAR, tokens, atExec, 0, 0, sizeof(SQLINTEGER));
    Bind(SQL_C_CHAR, SQL_INTEGER, numbers, numberLengths, 0, 0, sizeof(numbers[0]));
    Bind(SQL_C_WCHAR, SQL_WVARCHAR, wideTokens, wideLengths, 0, 0, sizeof(char16_t));

    ASSERT_EQ(SQL_NEED_DATA, Start());
    const std::u16string smile = u"a\U0001F600b";  // the pair split across two pieces
    // The text is four UTF-16 units, or 8 bytes. Cutting after 4 bytes leaves the high surrogate
    // at the end of the first piece and the low one at the start of the second, so converting
    // piece by piece would break the character.
    const std::string wide(reinterpret_cast<const char*>(smile.data()), smile.size() * 2);
    PutAll({{&tokens[0], {"hel", "", "lo"}},
            {&wideTokens[0], {wide.substr(0, 4), wide.substr(4)}},
            {&tokens[1], {"x"}},
            {&numbers[1], {"1", "2"}}});
    EXPECT_EQ(0, executor->pushes) << "nothing reaches the driver before every value is in";

    EXPECT_EQ(SQL_SUCCESS, execution->Execute(*executor, &listener));
    EXPECT_TRUE(executor->finalized);
    // Each entry is the SQL type number, a colon and the value. The pieces "1" and "2" make the
    // integer 12, and the wide NULL of the second row was never asked for.
    EXPECT_EQ((Sets{{"12:hello", "4:7", "-9:a\U0001F600b"}, {"12:x", "4:12", "-9:NULL"}}), executor->check.Sets());
}

// Every set was settled before the driver ran; those it did not take before it failed count as
// never processed.
TEST_F(DataAtExecution, AnExecutionThatFailsCountsOnlyTheSetsItTook)
{
    Prepare("INSERT ? LOST AT SET 2");
    // 99 is no parameter status, so an element the kit failed to write would stand out.
    SQLUSMALLINT statuses[3] = {99, 99, 99};
    SQLULEN processed = 99;
    shape.size = 3;
    shape.statuses = statuses;
    shape.processed = &processed;
    char tokens[3][4] = {};
    SQLLEN lengths[3] = {SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC, SQL_DATA_AT_EXEC};
    Bind(SQL_C_CHAR, SQL_VARCHAR, tokens, lengths, 0, 0, sizeof(tokens[0]));
    ASSERT_EQ(SQL_NEED_DATA, Start());
    PutAll({{&tokens[0], {"a"}}, {&tokens[1], {"b"}}, {&tokens[2], {"c"}}});

    EXPECT_THROW(execution->Execute(*executor, &listener), Kit::ErrorException);
    // The driver took sets 1 and 2 and was lost at the second, which therefore has no known
    // outcome. The third was never taken, so processed is 2.
    EXPECT_EQ((std::vector<SQLUSMALLINT>{SQL_PARAM_SUCCESS, SQL_PARAM_DIAG_UNAVAILABLE, SQL_PARAM_UNUSED}),
              std::vector<SQLUSMALLINT>(statuses, statuses + 3));
    EXPECT_EQ(2u, processed);
}

// The statement runs its execution again while the bindings stay the same: each run reads the
// lengths anew, so a value bound one run may be asked for at execution the next, and back.
TEST_F(DataAtExecution, ExecutionRunAgainLooksAtTheLengthsAgain)
{
    Prepare("INSERT ?");
    char text[8] = "one";
    SQLLEN length = SQL_NTS;
    Bind(SQL_C_CHAR, SQL_VARCHAR, text, &length, 0, 0, sizeof text);
    ASSERT_EQ(SQL_SUCCESS, Run());
    EXPECT_EQ((Sets{{"12:one"}}), executor->check.Sets());

    length = SQL_DATA_AT_EXEC;
    // Calls the execution's own Start, because the fixture's Start would build a new object and
    // the rerun would not be tested.
    ASSERT_EQ(SQL_NEED_DATA, execution->Start());
    PutAll({{text, {"two"}}});
    ASSERT_EQ(SQL_SUCCESS, execution->Execute(*executor, &listener));
    EXPECT_EQ((Sets{{"12:two"}}), executor->check.Sets());

    length = 3;
    std::memcpy(text, "six", 3);
    ASSERT_EQ(SQL_SUCCESS, execution->Start());
    ASSERT_EQ(SQL_SUCCESS, execution->Execute(*executor, &listener));
    EXPECT_EQ((Sets{{"12:six"}}), executor->check.Sets());
}

TEST_F(DataAtExecution, PutErrors)
{
    struct Case {
        const char* what;
        SQLSMALLINT cType;
        SQLSMALLINT sqlType;
        SQLULEN columnSize;
        std::vector<std::pair<std::string, SQLLEN>> puts;  // the last put fails
        const char* state;
    };
    const Case cases[] = {
        {"numbers in pieces", SQL_C_SLONG, SQL_INTEGER, 0, {{"\1\0\0\0", 4}, {"\2\0\0\0", 4}}, "HY019"},
        {"data after NULL", SQL_C_CHAR, SQL_VARCHAR, 0, {{"", SQL_NULL_DATA}, {"a", 1}}, "HY020"},
        {"NULL after data", SQL_C_CHAR, SQL_VARCHAR, 0, {{"a", 1}, {"", SQL_NULL_DATA}}, "HY020"},
        {"pieces longer than the column", SQL_C_CHAR, SQL_VARCHAR, 4, {{"abc", 3}, {"de", 2}}, "22001"},
        {"negative length", SQL_C_BINARY, SQL_VARBINARY, 0, {{"a", -5}}, "HY090"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Prepare("INSERT ?");
        char token[8] = {};
        SQLLEN length = SQL_DATA_AT_EXEC;
        Bind(c.cType, c.sqlType, token, &length, c.columnSize);
        ASSERT_EQ(SQL_NEED_DATA, Start());
        Kit::DataAtExecution& data = *execution->Data();
        ASSERT_TRUE(data.NextParameter());
        // All puts but the last run outside StateOf, so an early refusal fails the test instead of
        // passing as the expected one.
        for (std::size_t i = 0; i + 1 < c.puts.size(); ++i) {
            data.Put(const_cast<char*>(c.puts[i].first.data()), c.puts[i].second);
        }
        const auto& last = c.puts.back();
        EXPECT_EQ(c.state, StateOf([&] { data.Put(const_cast<char*>(last.first.data()), last.second); }));
    }
}

TEST_F(DataAtExecution, WholeValueIsCheckedWhenTheNextIsAskedFor)
{
    Prepare("INSERT ?");
    char token[4] = {};
    SQLLEN length = SQL_DATA_AT_EXEC;
    Bind(SQL_C_CHAR, SQL_INTEGER, token, &length);
    ASSERT_EQ(SQL_NEED_DATA, Start());
    Kit::DataAtExecution& data = *execution->Data();
    ASSERT_TRUE(data.NextParameter());
    // Each piece is accepted as it comes, since only the whole text "1x" can be judged as an
    // integer. The error therefore comes from NextParameter, which closes the value.
    data.Put(const_cast<char*>("1"), 1);
    data.Put(const_cast<char*>("x"), 1);
    EXPECT_EQ("22018", StateOf([&] { data.NextParameter(); }));
}

TEST_F(DataAtExecution, RefusedPieceLeavesTheValueAsItWas)
{
    Prepare("INSERT ?");
    char token[4] = {};
    SQLLEN length = SQL_DATA_AT_EXEC;
    Bind(SQL_C_CHAR, SQL_VARCHAR, token, &length, 4);
    ASSERT_EQ(SQL_NEED_DATA, Start());
    Kit::DataAtExecution& data = *execution->Data();
    ASSERT_TRUE(data.NextParameter());
    data.Put(const_cast<char*>("abc"), SQL_NTS);
    // "abc" and "de" would make 5 characters for a column of 4. The piece must be refused whole:
    // had its "d" been kept, the "d" put next would no longer fit.
    EXPECT_EQ("22001", StateOf([&] { data.Put(const_cast<char*>("de"), 2); }));
    data.Put(const_cast<char*>("d"), 1);
    EXPECT_FALSE(data.NextParameter());
    EXPECT_EQ(SQL_SUCCESS, execution->Execute(*executor, &listener));
    EXPECT_EQ((Sets{{"12:abcd"}}), executor->check.Sets());
}

} // namespace
