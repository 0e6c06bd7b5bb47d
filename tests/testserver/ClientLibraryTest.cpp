// Drives the test server through the client library's own calls, the way the driver does.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ServerFixture.h"
#include "libpq-fe.h"

namespace {

// PQfinish closes the connection and frees it, so a test that leaves early through an ASSERT still
// gives up its session.
struct ConnDeleter {
    void operator()(pg_conn* conn) const { PQfinish(conn); }
};
// unique_ptr does not call its deleter for a null pointer, so a call that returned no result needs
// no special care.
struct ResultDeleter {
    void operator()(pg_result* result) const { PQclear(result); }
};
using Conn = std::unique_ptr<pg_conn, ConnDeleter>;
using Result = std::unique_ptr<pg_result, ResultDeleter>;

}  // namespace

// Hands out connections to the fixture's server as owning pointers, either prepared but not yet
// logged in (create) or logged in (connect).
class ClientLibrary : public ServerTest {
protected:
    // Nothing is logged in yet: the caller can still set options on the connection, as the
    // redirect test does, or expect PQloginConn to fail.
    Conn create(const std::string& user, const std::string& password, int port) {
        std::string portText = std::to_string(port);
        return Conn(PQcreateConn(env.host.c_str(), portText.c_str(), "", "", "kestova", user.c_str(),
                                 password.c_str(), "disable"));
    }

    // A failed login is recorded but the connection is still returned, because ASSERT cannot be
    // used in a function that returns a value. Tests go on with it and fail at their first own
    // check.
    Conn connect(const std::string& user, const std::string& password) {
        Conn conn = create(user, password, env.port);
        EXPECT_EQ(1, PQloginConn(conn.get())) << PQerrorMessage(conn.get());
        return conn;
    }
};

TEST_F(ClientLibrary, LogsInWithEveryPasswordMethodAndIsRefusedAWrongPassword) {
    for (const char* user : {"trust_user", "clear_user", "crypt_user", "md5_user", "sha_user"}) {
        SCOPED_TRACE(user);
        Conn good = create(user, env.password, env.port);
        EXPECT_EQ(1, PQloginConn(good.get())) << PQerrorMessage(good.get());
        // trust_user is let in whatever the password, so there is no wrong one to try.
        if (std::string(user) == "trust_user") continue;
        Conn bad = create(user, "wrong-" + env.password, env.port);
        EXPECT_EQ(0, PQloginConn(bad.get()));
        EXPECT_NE(std::string::npos, std::string(PQerrorMessage(bad.get())).find("authentication failed"));
        EXPECT_STREQ("28000", PQresultErrorField(PQgetCurrentResult(bad.get()), 'C'));
    }
}

TEST_F(ClientLibrary, FollowsTheLoadBalanceRedirect) {
    if (env.loadBalancePort == 0) GTEST_SKIP() << "no load-balancing server";
    Conn conn = create("trust_user", "", env.loadBalancePort);
    // Has to come before the login, since the redirect is negotiated ahead of the startup.
    PQsetConnectionLoadBalancing(conn.get(), 1);
    ASSERT_EQ(1, PQloginConn(conn.get())) << PQerrorMessage(conn.get());
    // The connection was created with the balancer's port; reporting the other server's port shows
    // that the client moved there.
    EXPECT_EQ(std::to_string(env.port), PQport(conn.get()));
    EXPECT_EQ(LB_ATTEMPT_REDIRECTED, PQconnectionLoadBalancingAttempted(conn.get()));
}

TEST_F(ClientLibrary, CancelStopsARunningStatement) {
    Conn conn = connect("trust_user", "");
    // The handle is taken before the statement starts, because from then on the connection belongs
    // to the other thread and this one may use only the handle.
    pg_cancel_handle* cancel = PQgetCancel(conn.get());
    ASSERT_NE(nullptr, cancel);
    // The future is declared after conn and so is destroyed first. Its destructor waits for the
    // thread, which keeps the connection alive for PQexec even if an ASSERT below leaves the test.
    auto running = std::async(std::launch::async, [&] { return Result(PQexec(conn.get(), "SELECT pg_sleep(60)")); });
    // Gives the statement time to reach the server; a cancel that arrives before it would find
    // nothing to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    char error[256] = {0};
    EXPECT_EQ(1, PQcancel(cancel, error, sizeof error)) << error;
    PQfreeCancel(cancel);
    // The wait is half the length of the sleep, so a statement that ends within it was stopped and
    // did not run out by itself.
    ASSERT_EQ(std::future_status::ready, running.wait_for(std::chrono::seconds(30)));
    Result result = running.get();
    EXPECT_EQ(PGRES_FATAL_ERROR, PQresultStatus(result.get()));
    // 57014 is the SQLSTATE for a cancelled query, which tells this end apart from a lost
    // connection.
    EXPECT_STREQ("57014", PQresultErrorField(result.get(), 'C'));
}

TEST_F(ClientLibrary, PreparesDescribesAndExecutesAsTheDriverDoes) {
    Conn conn = connect("sha_user", env.password);
    ASSERT_EQ(CONN_PHASE_OK, PQstatus(conn.get()));
    EXPECT_EQ(std::string("v"), std::string(PQparameterStatus(conn.get(), "server_version")).substr(0, 1));

    Result created(PQexec(conn.get(), "CREATE TEMP TABLE via_client (a int, b varchar(20))"));
    ASSERT_EQ(PGRES_COMMAND_OK, PQresultStatus(created.get())) << PQresultErrorMessage(created.get());

    // No parameter types are given, so the server has to derive them from the columns of the
    // table; the describe below shows what it found.
    Result prepared(PQprepare(conn.get(), "_PLAN_test_0", "INSERT INTO via_client VALUES (?, ?)", 0, nullptr));
    ASSERT_EQ(PGRES_COMMAND_OK, PQresultStatus(prepared.get())) << PQerrorMessage(conn.get());
    Result described(PQdescribePrepared(conn.get(), "_PLAN_test_0"));
    ASSERT_EQ(PGRES_COMMAND_OK, PQresultStatus(described.get())) << PQerrorMessage(conn.get());
    ASSERT_EQ(1, PQnCmdDesc(described.get()));
    EXPECT_STREQ("INSERT", PQcmdDescCommand(described.get(), 0));
    ASSERT_EQ(2, PQnparams(described.get()));
    // Type numbers are the server's own: 6 for the int column and 9 for the varchar one. The same
    // two go along with the execution below.
    EXPECT_EQ(6u, PQparamtype(described.get(), 0));
    EXPECT_EQ(9u, PQparamtype(described.get(), 1));

    const uint64_t types[] = {6, 9};
    const char* values[] = {"42", "forty-two"};
    // The byte lengths of the two text values: "42" has 2 and "forty-two" has 9.
    const int lengths[] = {2, 9};
    const int formats[] = {0, 0};
    Result inserted(PQexecPreparedLargeWithTypesFirst(conn.get(), "_PLAN_test_0", 2, types, values, lengths, nullptr,
                                                      nullptr, formats, 0, nullptr, 300));
    // An INSERT answers with a row, not just a command tag: its only value is the number of rows
    // inserted, hence PGRES_TUPLES_OK and "1".
    ASSERT_EQ(PGRES_TUPLES_OK, PQresultStatus(inserted.get())) << PQerrorMessage(conn.get());
    EXPECT_STREQ("1", PQgetvalue(inserted.get(), 0, 0));
    // The rest of the command (its ready-for-query) stays on the connection for the caller.
    while (pg_result* rest = PQgetResult(conn.get())) PQclear(rest);

    // One parse may hold several statements and gives one command description for each, in order,
    // so index 1 is the second SELECT.
    Result parsed(PQparse(conn.get(), "SELECT a FROM via_client; SELECT b FROM via_client"));
    ASSERT_EQ(PGRES_COMMAND_OK, PQresultStatus(parsed.get())) << PQerrorMessage(conn.get());
    ASSERT_EQ(2, PQnCmdDesc(parsed.get()));
    EXPECT_STREQ("SELECT", PQcmdDescCommand(parsed.get(), 1));

    Result selected(PQexec(conn.get(), "SELECT b FROM via_client WHERE a = 42"));
    ASSERT_EQ(PGRES_TUPLES_OK, PQresultStatus(selected.get()));
    EXPECT_EQ(9u, PQftype(selected.get(), 0));
    // The type modifier of a varchar is its declared length plus 4, so varchar(20) gives 24.
    EXPECT_EQ(24, PQfmod(selected.get(), 0));
    EXPECT_STREQ("via_client", PQftableName(selected.get(), 0));
    EXPECT_STREQ("forty-two", PQgetvalue(selected.get(), 0, 0));
}

TEST_F(ClientLibrary, ServerErrorReachesTheResultWithSqlstateAndNativeCode) {
    Conn conn = connect("md5_user", env.password);
    Result failed(PQexec(conn.get(), "SELECT * FROM no_such_table"));
    ASSERT_EQ(PGRES_FATAL_ERROR, PQresultStatus(failed.get()));
    // 42P01 is the SQLSTATE for an undefined table; the native code travels beside it in field
    // 'V'.
    EXPECT_STREQ("42P01", PQresultErrorField(failed.get(), 'C'));
    EXPECT_NE(nullptr, PQresultErrorField(failed.get(), 'V'));
}

TEST_F(ClientLibrary, LargeResultArrivesInPartsAndCompletely) {
    Conn conn = connect("trust_user", "");
    PQsetClientType(conn.get(), 1);
    // The 2000 rows hold about 2,000,000 bytes of text against a limit of 131072, so the result
    // cannot fit into one part.
    PQsetClientResultBufferLimit(conn.get(), 131072);
    // Kept as a plain pointer because each part is handed back to the call that fetches the next
    // one; only the last part goes to an owning Result.
    pg_result* part = PQexecLargeFirst(conn.get(), "SELECT g, repeat('x', 1000) FROM generate_series(1, 2000) g",
                                       nullptr, 300);
    ASSERT_NE(nullptr, part);
    int rows = 0, parts = 1;
    int last = 0;
    while (PQresultStatus(part) == PGRES_PARTIAL_RESULT) {
        rows += PQntuples(part);
        // Read before PQclearTuples, since the value lies in the tuples that call drops. atoi
        // leaves a plain number behind, so nothing points into them afterwards.
        last = std::atoi(PQgetvalue(part, PQntuples(part) - 1, 0));
        PQclearTuples(part);
        part = PQexecLargeFirst(conn.get(), nullptr, part, 300);
        ASSERT_NE(nullptr, part);
        ++parts;
    }
    Result final(part);
    ASSERT_EQ(PGRES_FINAL_RESULT, PQresultStatus(final.get())) << PQresultErrorMessage(final.get());
    rows += PQntuples(final.get());
    EXPECT_GT(parts, 1);
    EXPECT_EQ(2000, rows);
    // last comes from the partial results only. If it were 2000 already, the final result would
    // have carried no rows of its own.
    EXPECT_LT(last, 2000);
    while (pg_result* rest = PQgetResult(conn.get())) PQclear(rest);
}

// The close of a plan waits in the client and goes ahead of whatever the client sends next; the
// server has dropped the plan by the time that answer arrives.
TEST_F(ClientLibrary, QueuedCloseGoesAheadOfTheNextOperation) {
    // The count passed with it is 0, so the element is never a real type; C++ just has no array of
    // length zero.
    const uint64_t noTypes[] = {0};
    // One way of using the connection right after a close was queued; name labels a failure and
    // run does the work.
    struct Next {
        const char* name;
        std::function<void(pg_conn*)> run;
    };
    const Next operations[] = {
        {"simple query",
         [](pg_conn* conn) {
             Result result(PQexec(conn, "SELECT 1"));
             EXPECT_EQ(PGRES_TUPLES_OK, PQresultStatus(result.get())) << PQerrorMessage(conn);
         }},
        {"prepare",
         [](pg_conn* conn) {
             Result result(PQprepare(conn, "_PLAN_next", "SELECT 2", 0, nullptr));
             EXPECT_EQ(PGRES_COMMAND_OK, PQresultStatus(result.get())) << PQerrorMessage(conn);
         }},
        {"prepared execution",
         [&noTypes](pg_conn* conn) {
             // The prepare is what the queued close goes ahead of here; the execution then checks
             // that the connection still works normally and that a different plan was not touched.
             Result prepared(PQprepare(conn, "_PLAN_kept", "SELECT 3", 0, nullptr));
             Result executed(PQexecPreparedLargeWithTypesFirst(conn, "_PLAN_kept", 0, noTypes, nullptr, nullptr,
                                                               nullptr, nullptr, nullptr, 0, nullptr, 300));
             EXPECT_STREQ("3", PQgetvalue(executed.get(), 0, 0)) << PQerrorMessage(conn);
             while (pg_result* rest = PQgetResult(conn)) PQclear(rest);
         }},
        // The cancel has its own socket; the describe below is the next exchange.
        {"cancel while idle",
         [](pg_conn* conn) {
             pg_cancel_handle* cancel = PQgetCancel(conn);
             char error[256] = {0};
             EXPECT_EQ(1, PQcancel(cancel, error, sizeof error)) << error;
             PQfreeCancel(cancel);
         }},
    };
    for (const Next& next : operations) {
        SCOPED_TRACE(next.name);
        // A new connection for each operation keeps the plan names and any leftover answers of one
        // case out of the next.
        Conn conn = connect("trust_user", "");
        Result prepared(PQprepare(conn.get(), "_PLAN_closed", "SELECT 1", 0, nullptr));
        ASSERT_EQ(PGRES_COMMAND_OK, PQresultStatus(prepared.get())) << PQerrorMessage(conn.get());
        ASSERT_EQ(1, PQsendClosePrepared(conn.get(), "_PLAN_closed"));
        next.run(conn.get());
        // Describing the closed name has to fail with 26000, the SQLSTATE for an unknown prepared
        // statement. Had the close stayed in the queue, the plan would still be found.
        Result described(PQdescribePrepared(conn.get(), "_PLAN_closed"));
        EXPECT_STREQ("26000", PQresultErrorField(described.get(), 'C'));
    }
}
