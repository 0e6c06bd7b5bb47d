/*
 * Checks COPY ... FROM LOCAL, first the parsing of the statement alone and then the whole exchange
 * with a running server. A load starts with the statement, which the server answers with a row
 * description and a request naming the files; the client replies with their sizes. The server then
 * asks for one file at a time with 'H', returns rejected rows and their reasons in 'O' messages,
 * and closes each file with 'J'. The tests play the client's part by hand, so they have to keep
 * this order. No file is read: the names are made up and the contents are strings.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CopyLocalStatement.h"
#include "ServerFixture.h"

using namespace rawclient;
using testserver::parseCopyLocal;

TEST(CopyLocalStatement, ReadsTargetFilesAndOptions) {
    // The doubled quote in '/d/r''s' stands for a single one. REJECTED DATA and EXCEPTIONS are
    // accepted on either side of other options.
    auto s = parseCopyLocal("COPY public.t (a, b) FROM LOCAL '/d/a.csv', '/d/*.csv' REJECTED DATA '/d/r''s' "
                            "DELIMITER '|' EXCEPTIONS '/d/e';");
    EXPECT_EQ("public.t (a, b)", s.target);
    EXPECT_EQ((std::vector<std::string>{"/d/a.csv", "/d/*.csv"}), s.files);
    EXPECT_EQ("/d/e", s.exceptionsFile);
    EXPECT_EQ("/d/r's", s.rejectedFile);
    // The backend gets a plain copy from STDIN: file names and the two report files are gone, and
    // only the delimiter is carried over.
    EXPECT_EQ("COPY public.t (a, b) FROM STDIN WITH (FORMAT csv, DELIMITER '|')", s.backendCopy());

    EXPECT_TRUE(parseCopyLocal("copy t from local stdin").files.empty());
    // In order: no table, a file name without quotes, and an option the parser does not accept.
    for (const char* bad : {"COPY FROM LOCAL 'a'", "COPY t FROM LOCAL a", "COPY t FROM LOCAL 'a' GZIP"})
        EXPECT_THROW(parseCopyLocal(bad), std::invalid_argument) << bad;
}

namespace {

// Holds the client's half of the load dialogue, so that each test spells out only the messages it
// is about.
class CopyLocal : public ServerTest {
protected:
    // Sends the statement and checks the row description and the verify request that answer it.
    Message startLoad(RawClient& client, const std::string& statement) {
        client.sendMessage('Q', Body().str(statement).data());
        Message columns = client.receive();
        // EXPECT rather than ASSERT, since a function returning a value cannot use the latter; a
        // wrong first answer shows up here and again in the test.
        EXPECT_EQ('T', columns.type);
        Message request = client.receive();
        EXPECT_EQ('F', request.type);
        return request;
    }

    // Builds the body of the 'F' answer: an int16 count, then for each file its name and its size
    // as two int32 halves, high half first. A size of 17 goes out as 0 and 17.
    static std::string verifyAnswer(const std::vector<std::pair<std::string, int64_t>>& files) {
        Body body;
        body.int16(static_cast<int16_t>(files.size()));
        for (const auto& f : files) {
            // Made unsigned before it is split, so that the shift and the narrowing work on plain
            // bits. The smallest int64 becomes 0x80000000 in the high half and 0 in the low one.
            const auto size = static_cast<uint64_t>(f.second);
            body.str(f.first).int32(static_cast<int32_t>(size >> 32)).int32(static_cast<int32_t>(size));
        }
        return body.data();
    }

    // Sends the whole content as one data message; the empty 'j' marks the end of the file and has
    // the server report on it.
    static void sendFile(RawClient& client, const std::string& data) {
        client.sendMessage('d', data);
        client.sendMessage('j', "");
    }
};

}  // namespace

TEST_F(CopyLocal, LoadsFilesAndSendsRejectedRowsAndExceptionsBack) {
    RawClient client;
    connectTrusted(client);
    ASSERT_EQ("CZ", typesOf(query(client, "CREATE TEMP TABLE cl (a int, b text)")));

    Message request = startLoad(client, "COPY cl FROM LOCAL '/d/a.csv', '/d/b.csv' EXCEPTIONS '/d/e' "
                                        "REJECTED DATA '/d/r'");
    // The request lists the file count, the names in statement order, then the exceptions file and
    // the rejected-data file.
    Reader fields(request.body);
    ASSERT_EQ(2, fields.int16());
    EXPECT_EQ("/d/a.csv", fields.str());
    EXPECT_EQ("/d/b.csv", fields.str());
    EXPECT_EQ("/d/e", fields.str());
    EXPECT_EQ("/d/r", fields.str());
    EXPECT_TRUE(fields.atEnd());

    // The sizes match the strings sent below: 6 + 6 + 5 = 17 bytes for the first file and 8 for
    // the second.
    client.sendMessage('F', verifyAnswer({{"/d/a.csv", 17}, {"/d/b.csv", 8}}));
    Message next = client.receive();
    ASSERT_EQ('H', next.type);
    EXPECT_EQ("/d/a.csv", Reader(next.body).str());
    // The last row has no newline and still has to count as a row; the middle one fails because x
    // is not an int.
    sendFile(client, "1,one\nx,bad\n2,two");

    Message rejected = client.receive();
    ASSERT_EQ('O', rejected.type);
    Reader r(rejected.body);
    EXPECT_EQ("/d/r", r.str());
    EXPECT_EQ("x,bad\n", r.bytes(static_cast<size_t>(r.int32())));
    Message exceptions = client.receive();
    ASSERT_EQ('O', exceptions.type);
    Reader e(exceptions.body);
    EXPECT_EQ("/d/e", e.str());
    // Position 0 means that the text begins with this reason. Rows are numbered from 1 within
    // their file.
    EXPECT_EQ(0u, e.bytes(static_cast<size_t>(e.int32())).find("Row 2 of /d/a.csv: invalid input syntax"));
    EXPECT_EQ('J', client.receive().type);

    // The second file is asked for only after the first one was closed with 'J'.
    next = client.receive();
    ASSERT_EQ('H', next.type);
    EXPECT_EQ("/d/b.csv", Reader(next.body).str());
    sendFile(client, "3,three\n");
    EXPECT_EQ('J', client.receive().type);

    auto end = client.receiveUntilReady();
    // There is no 'T' here, because the row description already came in answer to the statement.
    // The count covers both files: two good rows from the first and one from the second.
    ASSERT_EQ("cDCZ", typesOf(end));
    EXPECT_EQ("3", *parseDataRow(end[1].body)[0]);
    EXPECT_EQ("COPY 3", Reader(end[2].body).str());
    auto rows = query(client, "SELECT string_agg(b, ',' ORDER BY a) FROM cl");
    ASSERT_EQ("TDCZ", typesOf(rows));
    EXPECT_EQ("one,two,three", *parseDataRow(rows[1].body)[0]);
}

// Bad rows at the edges, side by side and alone, and a row refused only because of an earlier
// row of the same batch: the same rows and reasons come back as loading row by row would give.
TEST_F(CopyLocal, ScatteredRejectedRowsComeBackInOrderWithTheirReasons) {
    RawClient client;
    connectTrusted(client);
    ASSERT_EQ("CZ", typesOf(query(client, "CREATE TEMP TABLE scattered (a int PRIMARY KEY, b text)")));
    // Rows 1 and 40 are the edges, and 17 and 18 lie side by side. Row 25 is a valid line whose
    // key 10 was already taken by row 10, so only the primary key refuses it.
    const std::map<int, std::string> bad = {
        {1, "x,first"}, {17, "y,left"}, {18, "z,right"}, {25, "10,again"}, {40, "w,last"}};
    std::string data;
    std::string expectedRejected;
    for (int row = 1; row <= 40; ++row) {
        const auto it = bad.find(row);
        const std::string line = it != bad.end() ? it->second : std::to_string(row) + ",ok";
        data += line + "\n";
        // Rejected lines are expected back byte for byte, newline included, in file order.
        if (it != bad.end()) expectedRejected += line + "\n";
    }

    startLoad(client, "COPY scattered FROM LOCAL '/d/s.csv' EXCEPTIONS '/d/e' REJECTED DATA '/d/r'");
    client.sendMessage('F', verifyAnswer({{"/d/s.csv", static_cast<int32_t>(data.size())}}));
    ASSERT_EQ('H', client.receive().type);
    sendFile(client, data);

    Message rejected = client.receive();
    ASSERT_EQ('O', rejected.type);
    Reader r(rejected.body);
    // Steps over the file name to reach the length and the data.
    r.str();
    EXPECT_EQ(expectedRejected, r.bytes(static_cast<size_t>(r.int32())));
    Message exceptions = client.receive();
    ASSERT_EQ('O', exceptions.type);
    Reader e(exceptions.body);
    e.str();
    const std::string reasons = e.bytes(static_cast<size_t>(e.int32()));
    std::istringstream lines(reasons);
    std::string line;
    std::vector<std::string> prefixes;
    while (std::getline(lines, line)) prefixes.push_back(line.substr(0, line.find(':')));
    // Only the part before the colon is compared, which pins down the rows and their order without
    // fixing the wording of each reason.
    EXPECT_EQ(std::vector<std::string>({"Row 1 of /d/s.csv", "Row 17 of /d/s.csv", "Row 18 of /d/s.csv",
                                        "Row 25 of /d/s.csv", "Row 40 of /d/s.csv"}),
              prefixes);
    EXPECT_NE(std::string::npos, reasons.find("Row 25 of /d/s.csv: duplicate key"));
    EXPECT_EQ('J', client.receive().type);

    auto end = client.receiveUntilReady();
    ASSERT_EQ("cDCZ", typesOf(end));
    // 40 rows less the 5 rejected ones.
    EXPECT_EQ("COPY 35", Reader(end[2].body).str());
}

TEST_F(CopyLocal, ClientErrorReportEndsTheLoadWithNothingLoaded) {
    RawClient client;
    connectTrusted(client);
    ASSERT_EQ("CZ", typesOf(query(client, "CREATE TEMP TABLE cl (a int)")));
    startLoad(client, "COPY cl FROM LOCAL '/d/a.csv'");
    // A FIFO, whose size is the smallest int64: the load the client then gives up on.
    client.sendMessage('F', verifyAnswer({{"/d/a.csv", std::numeric_limits<int64_t>::min()}}));
    ASSERT_EQ('H', client.receive().type);
    client.sendMessage('d', "1\n");
    // Comes in place of the 'j' that would end the file. The body gives a source file, a line, a
    // function and the message, and only the message is looked for in the server's error.
    client.sendMessage('e', Body().str("Bulkload/File.cpp").int32(7).str("ExecuteCopy").str("read failed").data());

    auto answers = client.receiveUntilReady();
    ASSERT_EQ("EZ", typesOf(answers));
    EXPECT_NE(std::string::npos, parseErrorFields(answers[0].body)['M'].find("read failed"));
    // Idle, not in a failed transaction: the server has finished with the load, and the connection
    // takes the next query at once.
    EXPECT_EQ("I", answers.back().body);
    // The row sent before the error report must not have been kept.
    auto rows = query(client, "SELECT count(*) FROM cl");
    EXPECT_EQ("0", *parseDataRow(rows[1].body)[0]);
}

TEST_F(CopyLocal, MissingTableFailsAfterTheFirstBatch) {
    RawClient client;
    connectTrusted(client);
    // The statement is answered as usual although the table does not exist, so the client gets as
    // far as sending a file before it learns of the error.
    startLoad(client, "COPY no_such_table FROM LOCAL '/d/a.csv'");
    client.sendMessage('F', verifyAnswer({{"/d/a.csv", 2}}));
    ASSERT_EQ('H', client.receive().type);
    sendFile(client, "1\n");
    auto answers = client.receiveUntilReady();
    // The error replaces the 'J' and the final count, and the session is ready again straight
    // after it.
    ASSERT_EQ("EZ", typesOf(answers));
    EXPECT_EQ("42P01", parseErrorFields(answers[0].body)['C']);
}
