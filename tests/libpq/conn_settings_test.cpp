/*
 * Checks the functions that read and write settings of a pg_conn without opening a connection.
 * Most tests build an empty connection record, call a setter or fill fields directly, and then
 * compare the stored field or the accessor's answer. Tables of input and expected value cover
 * accepted, rejected and boundary inputs, with a fresh record per row so that no row sees the
 * state left by another. Null connections and null values are passed on purpose, since callers may
 * do so and must get a no-op or a fixed answer.
 */
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
struct Record
{
    // Owned by the record and released through freePGconn, so strings a test hangs on the
    // connection must come from the allocator that function frees with.
    pg_conn* conn = makeEmptyPGconn();
    ~Record() { freePGconn(conn); }
};

// Puts the entry and both strings into one block: the name starts right behind the struct and the
// value right behind the name's terminator. Freeing the entry therefore frees the strings too, and
// they must not be freed separately. The new entry goes to the front of the list.
void addParameter(pg_conn* conn, const char* name, const char* value)
{
    // The lengths include the terminating NUL, so memcpy copies it and no separate termination is
    // needed.
    const size_t nameLen = strlen(name) + 1;
    const size_t valueLen = strlen(value) + 1;
    auto* entry = static_cast<ParameterStatusEntry*>(malloc(sizeof(ParameterStatusEntry) + nameLen + valueLen));
    char* names = reinterpret_cast<char*>(entry + 1);
    memcpy(names, name, nameLen);
    memcpy(names + nameLen, value, valueLen);
    entry->name = names;
    entry->value = names + nameLen;
    entry->next = conn->parameterStatus;
    conn->parameterStatus = entry;
}

// Counts its calls through arg, which must point to an int that outlives the registration.
void countingReceiver(void* arg, const pg_result*)
{
    ++*static_cast<int*>(arg);
}
} // namespace

TEST(Setters, ProtocolVersionAcceptsOnlyThreeFourToThreeSix)
{
    // The number is the major version times 65536 plus the minor one: 3.6 is 3 * 65536 + 6 =
    // 196614. Text outside the accepted three falls back to 3.5 (196613), even when it is close,
    // as 3.7 and 3.3 are.
    const std::pair<const char*, uint32_t> cases[] = {
        {"3.6", 196614}, {"3.4", 196612}, {"3.5", 196613}, {"3.7", 196613},
        {"3.3", 196613}, {"4", 196613},   {"abc", 196613}, {"4.6", 196613},
    };
    for (const auto& [text, expected] : cases)
    {
        Record r;
        PQsetProtocolVersion(r.conn, text);
        EXPECT_EQ(r.conn->requestedProtocolVersion, expected) << text;
    }
    Record r;
    // Null differs from unknown text: it keeps the earlier choice, so 3.6 survives instead of
    // becoming 3.5.
    PQsetProtocolVersion(r.conn, "3.6");
    PQsetProtocolVersion(r.conn, nullptr);
    EXPECT_EQ(r.conn->requestedProtocolVersion, 196614u);
}

TEST(Setters, ResultBufferLimitHasAFloorButZeroMeansNone)
{
    // Zero is stored as it is and stands for no limit, while other values below 131072, negative
    // ones included, are raised to that floor. 131071 and 131072 pin the edge.
    const std::pair<int, int> cases[] = {
        {1, 131072}, {0, 0}, {-5, 131072}, {INT_MIN, 131072}, {131071, 131072}, {131072, 131072}, {INT_MAX, INT_MAX},
    };
    for (const auto& [limit, expected] : cases)
    {
        Record r;
        PQsetClientResultBufferLimit(r.conn, limit);
        EXPECT_EQ(r.conn->resultBufferLimit, expected) << limit;
    }
}

TEST(Setters, ResultBufferThresholdDoesNotWrapNearIntMax)
{
    Record r;
    PQsetClientResultBufferLimit(r.conn, INT_MAX);
    // The sum is 2147483647 + 65536 = 2147549183, which no longer fits a 32-bit int, so the
    // threshold has to be computed in a wider type.
    EXPECT_EQ(pqResultBufferThreshold(r.conn), static_cast<uint64_t>(INT_MAX) + 65536u);
    PQsetClientResultBufferLimit(r.conn, 1);
    EXPECT_EQ(pqResultBufferThreshold(r.conn), 131072u + 65536u);
}

TEST(Setters, AddressFamilyIsCaseSensitive)
{
    const std::pair<const char*, int> cases[] = {{"ipv4", 1}, {"ipv6", 2}, {"IPV4", 0}, {"ipv", 0}, {"", 0}};
    for (const auto& [text, expected] : cases)
    {
        Record r;
        // 9 matches no expected value, so a result of 0 proves that unknown text resets the field
        // rather than leaving it alone.
        r.conn->addressFamilyPreference = 9;
        PQsetPreferredAddressFamily(r.conn, text);
        EXPECT_EQ(r.conn->addressFamilyPreference, expected) << text;
    }
}

TEST(Setters, ClientTextsKeepAtMost255Characters)
{
    Record r;
    const std::string longText(300, 'x');
    // 300 characters are cut to 255 without an error; even PQsetSessionLabel still answers 1 for
    // the shortened text.
    PQsetClientTypeName(r.conn, longText.c_str());
    PQsetClientVersion(r.conn, longText.c_str());
    EXPECT_EQ(PQsetSessionLabel(r.conn, longText.c_str()), 1);
    EXPECT_EQ(strlen(r.conn->clientTypeName), 255u);
    EXPECT_EQ(strlen(r.conn->clientVersion), 255u);
    EXPECT_EQ(strlen(r.conn->clientLabel), 255u);

    PQsetClientTypeName(r.conn, "short");
    // Null leaves the former text in place; PQsetSessionLabel additionally reports it, and a null
    // connection, with 0.
    PQsetClientTypeName(r.conn, nullptr);
    EXPECT_STREQ(r.conn->clientTypeName, "short");
    EXPECT_EQ(PQsetSessionLabel(r.conn, nullptr), 0);
    EXPECT_EQ(PQsetSessionLabel(nullptr, "x"), 0);
}

TEST(Setters, StringSettersReplaceTheirField)
{
    // Pairs a setter with the member it must write, so one loop can check them through the member
    // pointer.
    struct Case
    {
        void (*setter)(pg_conn*, const char*);
        char* pg_conn::*field;
    };
    const Case cases[] = {
        {PQsetSslmode, &pg_conn::sslmode},
        {PQsetSslClientCaFile, &pg_conn::sslCaFile},
        {PQsetSslClientCertFile, &pg_conn::sslCertFile},
        {PQsetSslClientKeyFile, &pg_conn::sslKeyFile},
        {PQsetKerberosServiceName, &pg_conn::krbsrvname},
        {PQsetKerberosHostName, &pg_conn::krbhostname},
    };
    for (const Case& k : cases)
    {
        Record r;
        k.setter(r.conn, "first");
        // The second call must replace the first value, and the null that follows must not clear
        // it.
        k.setter(r.conn, "second");
        k.setter(r.conn, nullptr);
        EXPECT_STREQ(r.conn->*k.field, "second");
        k.setter(nullptr, "ignored");
    }
}

TEST(Setters, NumericSettersAndNullConnection)
{
    Record r;
    PQsetClientType(r.conn, CLIENT_TYPE_BUFFER_LIMITED);
    PQsetConnectionLoadBalancing(r.conn, 1);
    // The low byte of 256 is zero, so a flag squeezed into one byte would read as off. The setter
    // has to reduce a nonzero argument to exactly 1.
    PQsetCopyLocalDisabled(r.conn, 256);
    EXPECT_EQ(r.conn->clientType, CLIENT_TYPE_BUFFER_LIMITED);
    EXPECT_EQ(PQconnectionLoadBalancingEnabled(r.conn), 1);
    EXPECT_EQ(r.conn->copyLocalDisabled, 1);

    PQsetClientType(nullptr, 1);
    PQsetConnectionLoadBalancing(nullptr, 1);
    PQsetCopyLocalDisabled(nullptr, 1);
    PQsetClientResultBufferLimit(nullptr, 1);
    PQsetProtocolVersion(nullptr, "3.6");
    PQsetPreferredAddressFamily(nullptr, "ipv4");
    PQsetClientTypeName(nullptr, "x");
    PQsetClientVersion(nullptr, "x");
}

TEST(Setters, NoticeReceiverReturnsPreviousAndIgnoresNull)
{
    Record r;
    int count = 0;
    EXPECT_EQ(PQsetNoticeReceiver(r.conn, countingReceiver, &count), defaultNoticeReceiver);
    // A null receiver works as a query: it returns the current receiver and changes neither the
    // function nor its argument, which the next two checks confirm.
    EXPECT_EQ(PQsetNoticeReceiver(r.conn, nullptr, nullptr), countingReceiver);
    EXPECT_EQ(r.conn->noticeHooks.noticeReceiver, countingReceiver);
    EXPECT_EQ(r.conn->noticeHooks.noticeReceiverArg, &count);
    EXPECT_EQ(PQsetNoticeReceiver(nullptr, countingReceiver, nullptr), nullptr);
}

TEST(Accessors, NullConnection)
{
    EXPECT_EQ(PQhost(nullptr), nullptr);
    EXPECT_EQ(PQport(nullptr), nullptr);
    EXPECT_EQ(PQstatus(nullptr), CONN_PHASE_BAD);
    EXPECT_EQ(PQtransactionStatus(nullptr), TRANS_STATUS_UNKNOWN);
    EXPECT_EQ(PQparameterStatus(nullptr, "x"), nullptr);
    EXPECT_STREQ(PQerrorMessage(nullptr), "connection pointer is NULL\n");
    EXPECT_EQ(PQconnectionLoadBalancingEnabled(nullptr), 0);
    EXPECT_EQ(PQconnectionLoadBalancingAttempted(nullptr), 0);
}

TEST(Accessors, TransactionStatusOnlyOnAReadySession)
{
    struct Case
    {
        int status;
        int asyncStatus;
        int transactionStatus;
        TransactionStatus expected;
    };
    // The stored transaction status counts only once the connection phase is CONN_PHASE_OK; before
    // that the answer is unknown. On a ready session a busy query wins over it, so IN_TRANSACTION
    // is reported as ACTIVE until the session is idle again.
    const Case cases[] = {
        {CONN_PHASE_STARTUP_SENT, ASYNC_STATUS_IDLE, TRANS_STATUS_IDLE, TRANS_STATUS_UNKNOWN},
        {CONN_PHASE_AUTHENTICATED, ASYNC_STATUS_BUSY, TRANS_STATUS_IDLE, TRANS_STATUS_UNKNOWN},
        {CONN_PHASE_OK, ASYNC_STATUS_BUSY, TRANS_STATUS_IN_TRANSACTION, TRANS_STATUS_ACTIVE},
        {CONN_PHASE_OK, ASYNC_STATUS_IDLE, TRANS_STATUS_IN_TRANSACTION, TRANS_STATUS_IN_TRANSACTION},
        {CONN_PHASE_OK, ASYNC_STATUS_IDLE, TRANS_STATUS_IN_ERROR, TRANS_STATUS_IN_ERROR},
    };
    for (const Case& k : cases)
    {
        Record r;
        r.conn->status = k.status;
        r.conn->asyncStatus = k.asyncStatus;
        r.conn->transactionStatus = k.transactionStatus;
        EXPECT_EQ(PQtransactionStatus(r.conn), k.expected) << k.status << " " << k.asyncStatus;
    }
}

TEST(Accessors, ParameterStatusMatchesNamesExactly)
{
    Record r;
    addParameter(r.conn, "server_version", "v1.2.3");
    addParameter(r.conn, "TimeZone", "UTC");
    EXPECT_STREQ(PQparameterStatus(r.conn, "server_version"), "v1.2.3");
    EXPECT_STREQ(PQparameterStatus(r.conn, "TimeZone"), "UTC");
    // Differs from the stored TimeZone only in case, which is enough for no match.
    EXPECT_EQ(PQparameterStatus(r.conn, "timezone"), nullptr);
    EXPECT_EQ(PQparameterStatus(r.conn, nullptr), nullptr);
}

TEST(Accessors, HostAndLoadBalancing)
{
    Record r;
    EXPECT_EQ(PQhost(r.conn), nullptr);
    // With no host set the socket path is reported; once a host is present it takes precedence
    // although the path is still there.
    pqReplaceString(&r.conn->socketPath, "/sock");
    EXPECT_STREQ(PQhost(r.conn), "/sock");
    pqReplaceString(&r.conn->host, "h");
    EXPECT_STREQ(PQhost(r.conn), "h");
    r.conn->loadBalancingAttempt = LB_ATTEMPT_REDIRECTED;
    EXPECT_EQ(PQconnectionLoadBalancingAttempted(r.conn), LB_ATTEMPT_REDIRECTED);
}

TEST(ClientInfo, OperatingSystemAndUser)
{
    utsname info;
    ASSERT_EQ(uname(&info), 0);
    // The returned string belongs to the caller and is released with free().
    char* os = GetOSInfo();
    EXPECT_EQ(std::string(os), std::string(info.sysname) + " " + info.release + " " + info.machine);
    free(os);

    Record r;
    PQsetClientOS(r.conn);
    pqSetClientOSUserName(r.conn);
    ASSERT_NE(r.conn->clientOS, nullptr);
    EXPECT_LE(strlen(r.conn->clientOS), 255u);
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(r.conn->clientOSUserName, pw->pw_name);
}

TEST(NoticeHooks, DefaultReceiverPassesResultTextToItsProcessor)
{
    Record r;
    std::string seen;
    // A lambda without captures converts to the plain function pointer the hook needs, so the
    // string it fills has to travel through noticeProcessorArg.
    r.conn->noticeHooks.noticeProcessor = [](void* arg, const char* message) {
        *static_cast<std::string*>(arg) = message;
    };
    r.conn->noticeHooks.noticeProcessorArg = &seen;
    // The processor is replaced but the receiver stays the default one, so the text takes the
    // whole path: formatted, put into a result, handed to the processor with a newline added.
    pqInternalNotice(&r.conn->noticeHooks, "client notice %d", 42);
    EXPECT_EQ(seen, "client notice 42\n");
}

TEST(NoticeHooks, DefaultProcessorWritesMessageAsItIs)
{
    testing::internal::CaptureStderr();
    // The text contains %s with no argument behind it. It must be written as data; used as a
    // format string it would read an argument that was not passed.
    defaultNoticeProcessor(nullptr, "NOTICE:  100%s done\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "NOTICE:  100%s done\n");
}
