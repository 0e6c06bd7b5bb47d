/*
 * Checks, message by message, how the test server answers a hand-driven client over a real socket.
 * A test logs in with its own RawClient, sends either a simple query or a series of
 * extended-protocol messages, and reads the answers up to the Z that reports readiness. The string
 * that typesOf makes of the answers is usually asserted first, because the indexes used afterwards
 * to pick and decode bodies depend on that order. Extended messages are normally followed by an S
 * (sync), which is what makes the server send the Z that the reading waits for.
 */
#include <algorithm>
#include <fstream>
#include <thread>

#include "ServerFixture.h"

using namespace rawclient;

namespace {

std::string parseBody(const std::string& name, const std::string& query) {
    // The trailing zero count declares no parameter types, so the server has to work them out from
    // the query text.
    return Body().str(name).str(query).int16(0).data();
}

// The kind byte is S for a prepared statement and P for a portal, the bound form that sendExecute
// describes.
std::string describeBody(char kind, const std::string& name) { return Body().byte(static_cast<uint8_t>(kind)).str(name).data(); }

// A bind as the client library sends it: no format codes, the type OIDs, text values, text results.
std::string bindBody(const std::string& statement, const std::vector<int32_t>& oids,
                     const std::vector<std::optional<std::string>>& values) {
    Body body;
    // The empty string selects the unnamed portal. The count written here covers both the OIDs and
    // the values, so the two vectors must have the same size; otherwise the reader would take
    // value bytes for OIDs or the reverse.
    body.str("").str(statement).int16(0).int16(static_cast<int16_t>(values.size()));
    for (int32_t oid : oids) body.int32(oid);
    for (const auto& value : values) {
        // A length of -1 stands for NULL and no bytes follow it, whereas an empty string is sent
        // with length 0.
        if (!value) body.int32(-1);
        else body.int32(static_cast<int32_t>(value->size())).raw(*value);
    }
    // One result format code, 0 for text, applies to all result columns.
    return body.int16(1).int16(0).data();
}

// Sends bind, describe, execute and sync in one go and reads nothing, so the caller must collect
// the answers with receiveUntilReady. For a statement that returns one row they are 2, T, D, C and
// Z.
void sendExecute(RawClient& client, const std::string& statement, const std::vector<int32_t>& oids,
                 const std::vector<std::optional<std::string>>& values) {
    client.sendMessage('B', bindBody(statement, oids, values));
    client.sendMessage('D', describeBody('P', ""));
    // A row limit of 0 asks for all rows, so the portal is never left suspended.
    client.sendMessage('E', Body().str("").int32(0).data());
    client.sendMessage('S', "");
}

// Reads only the leading NUL-terminated string of the body and ignores whatever follows it.
std::string commandDescriptionTag(const Message& message) { return Reader(message.body).str(); }

}  // namespace

class Queries : public ServerTest {};

// The second SELECT returns no rows but must still send its own T and C, which puts its command
// tag at index 4 of TDCTCZ.
TEST_F(Queries, SimpleQueryRunsEachStatementWithItsOwnResult) {
    RawClient client;
    connectTrusted(client);
    auto messages = query(client, "SELECT 1 AS a, 'x'::varchar(10) AS b; SELECT 2 AS c WHERE false");
    ASSERT_EQ("TDCTCZ", typesOf(messages));
    auto first = parseRowDescription(messages[0].body);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ("a", first[0].name);
    EXPECT_EQ(6u, first[0].typeOid);
    EXPECT_EQ(9u, first[1].typeOid);
    // The type modifier of a varchar is its length plus 4, so varchar(10) gives 14.
    EXPECT_EQ(14, first[1].typmod);
    EXPECT_EQ(1, first[1].nullable);
    auto row = parseDataRow(messages[1].body);
    EXPECT_EQ("1", *row[0]);
    EXPECT_EQ("x", *row[1]);
    EXPECT_EQ("SELECT 0", Reader(messages[4].body).str());
}

// INSERT, UPDATE and DELETE each answer with a one-column result holding the number of affected
// rows, while CREATE answers with a bare C. The UPDATE touches only the values 2 and 3, hence the
// counts 3, 2 and 3.
TEST_F(Queries, RowChangingStatementsAnswerWithACountRow) {
    RawClient client;
    connectTrusted(client);
    auto messages = query(client,
                          "CREATE TEMP TABLE counted (a int); INSERT INTO counted VALUES (1), (2), (3);"
                          "UPDATE counted SET a = a + 1 WHERE a > 1; DELETE FROM counted");
    ASSERT_EQ("CTDCTDCTDCZ", typesOf(messages));
    const char* counts[] = {"3", "2", "3"};
    // After the C of CREATE at index 0, each statement takes three messages. For i = 1 the T is at
    // index 4 and the D at index 5.
    for (int i = 0; i < 3; ++i) {
        auto columns = parseRowDescription(messages[1 + 3 * i].body);
        ASSERT_EQ(1u, columns.size());
        EXPECT_EQ(6u, columns[0].typeOid);
        EXPECT_EQ(counts[i], *parseDataRow(messages[2 + 3 * i].body)[0]);
    }
}

// The failing first statement ends the whole text: the SELECT 1 behind it gives no T, D or C, only
// the single Z that closes the query.
TEST_F(Queries, ErrorCarriesSqlstateAndNativeCodeAndStopsTheText) {
    RawClient client;
    connectTrusted(client);
    auto messages = query(client, "SELECT * FROM no_such_table; SELECT 1");
    ASSERT_EQ("EZ", typesOf(messages));
    auto fields = parseErrorFields(messages[0].body);
    EXPECT_EQ("ERROR", fields['S']);
    EXPECT_EQ("42P01", fields['C']);
    // Field V carries the native error code as text. The test fixes no particular value, only that
    // it is present, not zero and different for different SQLSTATEs.
    EXPECT_FALSE(fields['V'].empty());
    EXPECT_NE("0", fields['V']);
    EXPECT_NE(std::string::npos, fields['M'].find("no_such_table"));
    EXPECT_EQ("I", messages[1].body);

    // A different SQLSTATE has a different native code.
    auto syntax = query(client, "SELEC 1");
    ASSERT_EQ("EZ", typesOf(syntax));
    auto syntaxFields = parseErrorFields(syntax[0].body);
    EXPECT_EQ("42601", syntaxFields['C']);
    EXPECT_NE(fields['V'], syntaxFields['V']);
}

TEST_F(Queries, NoticesArriveWithTheirFields) {
    RawClient client;
    connectTrusted(client);
    auto messages = query(client, "DO $$BEGIN RAISE NOTICE 'hello %', 7; END$$");
    ASSERT_EQ("NCZ", typesOf(messages));
    // A notice body has the same layout as an error body, a list of coded strings, so the same
    // parser reads it.
    auto fields = parseErrorFields(messages[0].body);
    EXPECT_EQ("NOTICE", fields['S']);
    EXPECT_EQ("00000", fields['C']);
    EXPECT_EQ("hello 7", fields['M']);
}

TEST_F(Queries, EmptyQueryAnswersEmpty) {
    RawClient client;
    connectTrusted(client);
    EXPECT_EQ("IZ", typesOf(query(client, "  ; ")));
}

// Follows one statement through separate parse, describe and execute rounds. The first two markers
// are parameters, typed by their casts, while the quoted question mark must survive as literal
// text.
TEST_F(Queries, PreparedSelectIsDescribedAndExecutedWithParameters) {
    RawClient client;
    connectTrusted(client);
    client.sendMessage('P', parseBody("plan1", "SELECT ?::int + 1 AS n, ?::varchar(8) AS v, '?' AS q"));
    client.sendMessage('S', "");
    auto parsed = client.receiveUntilReady();
    // The command description m arrives before the parse confirmation 1, so the tag is known
    // without a describe.
    ASSERT_EQ("m1Z", typesOf(parsed));
    EXPECT_EQ("SELECT", commandDescriptionTag(parsed[0]));

    client.sendMessage('D', describeBody('S', "plan1"));
    client.sendMessage('S', "");
    auto described = client.receiveUntilReady();
    ASSERT_EQ("tTmZ", typesOf(described));
    EXPECT_EQ(std::vector<uint32_t>({6, 9}), parseParameterDescription(described[0].body));
    auto columns = parseRowDescription(described[1].body);
    ASSERT_EQ(3u, columns.size());
    EXPECT_EQ(6u, columns[0].typeOid);
    EXPECT_EQ(9u, columns[1].typeOid);
    // varchar(8) gives 8 + 4 = 12.
    EXPECT_EQ(12, columns[1].typmod);
    EXPECT_EQ("SELECT", commandDescriptionTag(described[2]));

    // The text 41 is bound to the int parameter and comes back as 41 + 1 = 42; the second value is
    // NULL and must come back as NULL, not as an empty string.
    sendExecute(client, "plan1", {6, 9}, {std::string("41"), std::nullopt});
    auto executed = client.receiveUntilReady();
    ASSERT_EQ("2TDCZ", typesOf(executed));
    auto row = parseDataRow(executed[2].body);
    EXPECT_EQ("42", *row[0]);
    EXPECT_FALSE(row[1].has_value());
    EXPECT_EQ("?", *row[2]);
    EXPECT_NE(std::string::npos, Reader(executed[3].body).str().find("SELECT 1"));
}

// An INSERT returns no rows in PostgreSQL, yet here both describe and execute must present it as a
// result with one integer column, the same count row that a simple query gets.
TEST_F(Queries, PreparedInsertIsDescribedAndAnsweredAsACountRow) {
    RawClient client;
    connectTrusted(client);
    query(client, "CREATE TEMP TABLE target (a int, b text)");
    client.sendMessage('P', parseBody("ins", "INSERT INTO target VALUES (?, ?)"));
    client.sendMessage('D', describeBody('S', "ins"));
    client.sendMessage('S', "");
    auto described = client.receiveUntilReady();
    // Parse yields m and 1; describe yields t, T and a second m. The parameters are therefore at
    // index 2 and the columns at index 3.
    ASSERT_EQ("m1tTmZ", typesOf(described));
    EXPECT_EQ("INSERT", commandDescriptionTag(described[0]));
    EXPECT_EQ(std::vector<uint32_t>({6, 115}), parseParameterDescription(described[2].body));
    auto columns = parseRowDescription(described[3].body);
    ASSERT_EQ(1u, columns.size());
    EXPECT_EQ(6u, columns[0].typeOid);

    sendExecute(client, "ins", {6, 115}, {std::string("7"), std::string("seven")});
    auto executed = client.receiveUntilReady();
    ASSERT_EQ("2TDCZ", typesOf(executed));
    EXPECT_EQ("1", *parseDataRow(executed[2].body)[0]);
    // The count row alone would not prove that the bound values were stored, so the row is read
    // back.
    auto check = query(client, "SELECT b FROM target WHERE a = 7");
    ASSERT_EQ("TDCZ", typesOf(check));
    EXPECT_EQ("seven", *parseDataRow(check[1].body)[0]);
}

// A plain marker in an INSERT must be described with the modifier of the column it fills, so that
// a client knows the declared size. A modifier of -1 means that there is none.
TEST_F(Queries, InsertParametersCarryTheirTargetColumnsModifiers) {
    RawClient client;
    connectTrusted(client);
    query(client, "CREATE TEMP TABLE sized (v varchar(50), \"Mixed \"\"Case\"\"\" numeric(12,2), n int, t text)");
    const int32_t varchar50 = 50 + 4;
    // Precision sits in the upper 16 bits and scale in the lower ones, plus 4: for (12,2) that is
    // 786432 + 2 + 4 = 786438.
    const int32_t numeric12_2 = ((12 << 16) | 2) + 4;
    struct Case {
        const char* text;
        std::vector<int32_t> typmods;
    };
    // The second case lists its columns in another order than the table, with a quoted name
    // containing doubled quotes and an unquoted V that folds to v, so the modifiers must follow
    // the column list. In the third case the expression in one place leaves even the plain marker
    // at -1.
    const Case cases[] = {
        {"INSERT INTO sized VALUES (?, ?, ?, ?)", {varchar50, numeric12_2, -1, -1}},
        {"insert into sized (\"Mixed \"\"Case\"\"\", V) values (?, ?)", {numeric12_2, varchar50}},
        // Shapes other than plain markers keep what PostgreSQL describes.
        {"INSERT INTO sized (v, n) VALUES (?, ? + 1)", {-1, -1}},
        {"SELECT v FROM sized WHERE v = ?", {-1}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new name, sized1 onwards, because the earlier statements stay prepared
        // in the same session.
        const std::string name = "sized" + std::to_string(++number);
        client.sendMessage('P', parseBody(name, c.text));
        client.sendMessage('D', describeBody('S', name));
        client.sendMessage('S', "");
        auto described = client.receiveUntilReady();
        // The parameter description is looked up by type rather than by position; the assertion
        // after it guards the dereference of the iterator.
        auto parameters = std::find_if(described.begin(), described.end(), [](const Message& m) { return m.type == 't'; });
        ASSERT_NE(described.end(), parameters);
        EXPECT_EQ(c.typmods, parseParameterTypmods(parameters->body));
    }
}

// With an empty statement name a text may hold several statements; each gets its own m, in text
// order, before the single 1.
TEST_F(Queries, UnnamedParseDescribesEachStatementOfAText) {
    RawClient client;
    connectTrusted(client);
    client.sendMessage('P', parseBody("", "CREATE TEMP TABLE m (a int); INSERT INTO m VALUES (1); SELECT a FROM m"));
    client.sendMessage('S', "");
    auto parsed = client.receiveUntilReady();
    ASSERT_EQ("mmm1Z", typesOf(parsed));
    EXPECT_EQ("CREATE", commandDescriptionTag(parsed[0]));
    EXPECT_EQ("INSERT", commandDescriptionTag(parsed[1]));
    EXPECT_EQ("SELECT", commandDescriptionTag(parsed[2]));
}

TEST_F(Queries, NamedParseOfSeveralStatementsHasNoSingleDescription) {
    RawClient client;
    connectTrusted(client);
    client.sendMessage('P', parseBody("multi", "SELECT 1; SELECT 2"));
    client.sendMessage('D', describeBody('S', "multi"));
    client.sendMessage('S', "");
    auto answers = client.receiveUntilReady();
    // Both statements still get an m, but describe answers with a parameter list of zero entries
    // and n, which means that no row description is available.
    ASSERT_EQ("mm1tnZ", typesOf(answers));
    EXPECT_TRUE(parseParameterDescription(answers[3].body).empty());
}

TEST_F(Queries, PrepareRefusesCopyLocal) {
    RawClient client;
    connectTrusted(client);
    client.sendMessage('P', parseBody("copy", "COPY t FROM LOCAL '/tmp/data.csv'"));
    client.sendMessage('S', "");
    auto answers = client.receiveUntilReady();
    ASSERT_EQ("EZ", typesOf(answers));
    // SQLSTATE 0A000 means feature not supported.
    EXPECT_EQ("0A000", parseErrorFields(answers[0].body)['C']);
}

// The describe sent behind the failing parse must get no answer of its own: the server discards
// messages until the sync and then sends one Z.
TEST_F(Queries, ErrorInExtendedQuerySkipsToSync) {
    RawClient client;
    connectTrusted(client);
    client.sendMessage('P', parseBody("bad", "SELECT * FROM no_such_table WHERE a = ?"));
    client.sendMessage('D', describeBody('S', "bad"));
    client.sendMessage('S', "");
    auto answers = client.receiveUntilReady();
    ASSERT_EQ("EZ", typesOf(answers));
    EXPECT_EQ("42P01", parseErrorFields(answers[0].body)['C']);
    // The session is usable afterwards.
    EXPECT_EQ("TDCZ", typesOf(query(client, "SELECT 1")));
}

TEST_F(Queries, CloseOfAnUnknownNameIsAnsweredWithTheNextCommand) {
    RawClient client;
    connectTrusted(client);
    client.sendMessage('C', Body().byte('S').str("never_prepared").data());
    // Nothing may arrive while the client is idle.
    EXPECT_EQ(0, client.receive(300).type);
    // The 3 that confirms the close was held back and now comes ahead of the query's own answers.
    EXPECT_EQ("3TDCZ", typesOf(query(client, "SELECT 1")));
}

// A closed statement is gone for the client at once; its PostgreSQL plan is dropped with the next
// prepare, and where that prepare fails (in a failed transaction) with a later one.
TEST_F(Queries, ClosedStatementsPlanIsDroppedWithALaterPrepare) {
    RawClient client;
    connectTrusted(client);
    // Returns the number of plans held by PostgreSQL as text. If the query gives no row it returns
    // the message types instead, so that a failed comparison shows what arrived.
    auto backendPlans = [&client] {
        auto answers = query(client, "SELECT count(*) FROM pg_prepared_statements");
        return answers.size() > 1 && answers[1].type == 'D' ? *parseDataRow(answers[1].body)[0] : typesOf(answers);
    };
    auto prepare = [&client](const std::string& name, const std::string& text) {
        client.sendMessage('P', parseBody(name, text));
        client.sendMessage('S', "");
        return typesOf(client.receiveUntilReady());
    };
    ASSERT_EQ("m1Z", prepare("first", "SELECT 1"));
    // No sync follows the close; its 3 is read together with the answers to the next prepare.
    client.sendMessage('C', Body().byte('S').str("first").data());
    ASSERT_EQ("3m1Z", prepare("second", "SELECT 2"));
    EXPECT_EQ("1", backendPlans());

    query(client, "BEGIN");
    // The division by zero puts the open transaction into the failed state, in which the next
    // prepare is refused.
    ASSERT_EQ("EZ", typesOf(query(client, "SELECT 1/0")));
    client.sendMessage('C', Body().byte('S').str("second").data());
    ASSERT_EQ("3EZ", prepare("third", "SELECT 3"));
    // The plan of the closed statement could not be dropped yet, but for the client the name must
    // already be unknown, which is SQLSTATE 26000.
    client.sendMessage('D', describeBody('S', "second"));
    client.sendMessage('S', "");
    auto described = client.receiveUntilReady();
    ASSERT_EQ("EZ", typesOf(described));
    EXPECT_EQ("26000", parseErrorFields(described[0].body)['C']);
    query(client, "ROLLBACK");

    ASSERT_EQ("m1Z", prepare("fourth", "SELECT 4"));
    // Only the plan of fourth is left, so the drop that had to wait was made up for by this
    // prepare.
    EXPECT_EQ("1", backendPlans());
}

TEST_F(Queries, ClientErrorReportIsAnsweredWithAnError) {
    RawClient client;
    connectTrusted(client);
    client.sendMessage('e', Body().str("Bulkload/File.cpp").int32(42).str("send").str("cannot read file").data());
    // No sync was sent: the report by itself is answered with an error and a Z.
    auto answers = client.receiveUntilReady();
    ASSERT_EQ("EZ", typesOf(answers));
    EXPECT_NE(std::string::npos, parseErrorFields(answers[0].body)['M'].find("cannot read file"));
}

TEST_F(Queries, AutocommitOffOpensTransactionsOnTheClientsBehalf) {
    RawClient client;
    connectTrusted(client);
    auto off = query(client, "set session autocommit to off");
    ASSERT_EQ("CZ", typesOf(off));
    EXPECT_EQ("I", off.back().body);
    auto created = query(client, "CREATE TEMP TABLE tx (a int)");
    EXPECT_EQ("T", created.back().body);
    EXPECT_EQ("I", query(client, "ROLLBACK").back().body);
    // The table went away with the transaction.
    EXPECT_EQ('E', query(client, "SELECT * FROM tx").front().type);
    query(client, "ROLLBACK");
    EXPECT_EQ("CZ", typesOf(query(client, "SET LOCALE TO E'en_US'")));
    auto on = query(client, "set session autocommit to on");
    EXPECT_EQ("I", on.back().body);
    EXPECT_EQ("I", query(client, "SELECT 1").back().body);
}

TEST_F(Queries, CancelStopsARunningQuery) {
    RawClient client;
    connectTrusted(client);
    // Sent without waiting for an answer, since the statement has to be still running when the
    // cancel arrives.
    client.sendMessage('Q', Body().str("SELECT pg_sleep(60)").data());
    // Give the statement a moment to reach PostgreSQL, then cancel from another socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RawClient canceller;
    ASSERT_TRUE(canceller.connect(env.host, env.port));
    // The cancel packet has no type byte. It names the session by the process id and key that the
    // first client received during its login.
    canceller.sendPacket(Body().int32(80877102).int32(client.backendPid()).int32(client.cancelKey()).data());
    EXPECT_EQ(-1, canceller.receiveByte());  // the server closes the cancel connection
    // The 30 second limit is shorter than the 60 second sleep, so a cancel without effect ends in
    // a timeout and not in a normal result.
    auto answers = client.receiveUntilReady(30000);
    ASSERT_EQ("EZ", typesOf(answers));
    EXPECT_EQ("57014", parseErrorFields(answers[0].body)['C']);
}

TEST_F(Queries, MessageLogRecordsWhatTheClientSent) {
    if (env.messageLog.empty()) GTEST_SKIP() << "no message log";
    RawClient client;
    connectTrusted(client);
    query(client, "SELECT 'logged\tmarker'");
    std::ifstream log(env.messageLog);
    std::string line;
    bool found = false;
    // The query holds a real tab, which the log must write as a backslash and a t, because real
    // tabs separate the fields of a log line.
    while (std::getline(log, line))
        found = found || line.find("Query\tquery=SELECT 'logged\\tmarker'") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(Queries, FaultyServerDropsTheConnectionAfterItsRows) {
    if (env.faultPort == 0) GTEST_SKIP() << "no fault-injecting server";
    RawClient client;
    ASSERT_TRUE(client.connect(env.host, env.faultPort));
    ASSERT_EQ('Z', client.login("trust_user", "").back().type);
    auto messages = query(client, "SELECT generate_series(1, 100)");
    // The list stops after five of the 100 rows, with neither C nor Z, because the connection is
    // gone.
    EXPECT_EQ("TDDDDD", typesOf(messages));
}

TEST_F(Queries, SlowServerStillAnswersAndSendsOneMalformedMessage) {
    if (env.slowPort == 0) GTEST_SKIP() << "no slow server";
    RawClient client;
    ASSERT_TRUE(client.connect(env.host, env.slowPort));
    ASSERT_EQ('Z', client.login("trust_user", "").back().type);
    auto first = query(client, "SELECT 1");
    // The extra C in front is the malformed message. RawClient returns it with an empty body and
    // resumes right behind its header, so the messages after it still parse.
    ASSERT_EQ("CTDCZ", typesOf(first));
    EXPECT_EQ(3, first[0].length);  // a length that cannot even hold itself
    auto second = query(client, "SELECT 2");
    EXPECT_EQ("TDCZ", typesOf(second));
}

TEST_F(Queries, TableColumnsCarryTheirTableNullabilityAndIdentity) {
    RawClient client;
    connectTrusted(client);
    query(client, "CREATE TEMP TABLE described (id int GENERATED ALWAYS AS IDENTITY, name text NOT NULL, note text)");
    auto messages = query(client, "SELECT id, name, note, name || note AS joined FROM described");
    // The table is empty, so there is no D; the column details come from the T alone.
    ASSERT_EQ("TCZ", typesOf(messages));
    auto columns = parseRowDescription(messages[0].body);
    ASSERT_EQ(4u, columns.size());
    EXPECT_EQ("described", columns[0].table);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
    // the schema of a temporary table has a number after pg_temp.
    EXPECT_EQ(0, columns[0].schema.rfind("pg_temp", 0));
    EXPECT_EQ(1, columns[0].identity);
    EXPECT_EQ(0, columns[1].nullable);
    EXPECT_EQ(0, columns[1].identity);
    EXPECT_EQ(1, columns[2].nullable);
    // A computed column belongs to no table, and as nothing rules out NULL for it, it is reported
    // as nullable.
    EXPECT_TRUE(columns[3].table.empty());
    EXPECT_EQ(1, columns[3].nullable);
}
