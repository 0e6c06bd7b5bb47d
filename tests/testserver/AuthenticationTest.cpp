/*
 * Speaks the wire protocol by hand against a running server and checks how a session begins: which
 * authentication request comes first, what a refusal carries, which settings are reported and what
 * precedes the startup packet. Each test opens a RawClient to the fixture's host and port, sends a
 * login or single packets, and reads the typed messages that come back. The two helpers pick the
 * parameter reports and the first authentication code out of such a list. A login that worked ends
 * in 'Z' and a refused one in 'E', so most checks look at the last message.
 */
#include <map>

#include "ServerFixture.h"

using namespace rawclient;

namespace {

// An 'S' body is two strings, the name and then the value. A name reported twice keeps its later
// value, and a name never reported reads as an empty string through the map's operator[].
std::map<std::string, std::string> parameterStatuses(const std::vector<Message>& messages) {
    std::map<std::string, std::string> statuses;
    for (const auto& message : messages) {
        if (message.type != 'S') continue;
        Reader reader(message.body);
        // The name is taken in a statement of its own because both reads advance the same reader,
        // and in a single assignment the order of the two would depend on evaluation rules.
        std::string name = reader.str();
        statuses[name] = reader.str();
    }
    return statuses;
}

// Returns -1 when no 'R' message came, which matches none of the codes expected here. Zero would
// not do, since it is the code for an accepted login.
int32_t firstRequestCode(const std::vector<Message>& messages) {
    for (const auto& message : messages)
        if (message.type == 'R') return Reader(message.body).int32();
    return -1;
}

}  // namespace

class Authentication : public ServerTest {};

TEST_F(Authentication, EachMethodAcceptsTheRightPasswordAndRefusesAWrongOne) {
    // The server picks the method by user, so the user name alone decides which code is expected;
    // the password is the same for all four.
    struct Case {
        std::string user;
        int32_t request;  // the first authentication request the server sends
    } cases[] = {{"clear_user", 3}, {"crypt_user", 4}, {"md5_user", 5}, {"sha_user", 65536}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        RawClient good;
        ASSERT_TRUE(good.connect(env.host, env.port));
        auto accepted = good.login(c.user, env.password);
        EXPECT_EQ(c.request, firstRequestCode(accepted));
        // Guards the back() call below, which is undefined on an empty list.
        ASSERT_FALSE(accepted.empty());
        EXPECT_EQ('Z', accepted.back().type) << typesOf(accepted);

        // The refusal is FATAL and ends the session, so the wrong password is tried on a
        // connection of its own.
        RawClient bad;
        ASSERT_TRUE(bad.connect(env.host, env.port));
        // crypt reads only eight characters, so the wrong password differs at the start.
        auto refused = bad.login(c.user, "wrong-" + env.password);
        ASSERT_FALSE(refused.empty());
        ASSERT_EQ('E', refused.back().type) << typesOf(refused);
        auto fields = parseErrorFields(refused.back().body);
        EXPECT_EQ("FATAL", fields['S']);
        EXPECT_EQ("28000", fields['C']);
        EXPECT_FALSE(fields['V'].empty());
        // The client retries with the other TLS choice only on a text reading like a failed authentication.
        EXPECT_NE(std::string::npos, fields['M'].find("authentication failed"));
    }
}

TEST_F(Authentication, TrustNeedsNoPasswordAndUnknownUsersAreRefused) {
    RawClient trusted;
    ASSERT_TRUE(trusted.connect(env.host, env.port));
    auto accepted = trusted.login("trust_user", "");
    // With trust the first 'R' message is already the acceptance, code 0, and no password request
    // goes before it.
    EXPECT_EQ(0, firstRequestCode(accepted));
    EXPECT_EQ('Z', accepted.back().type);

    RawClient stranger;
    ASSERT_TRUE(stranger.connect(env.host, env.port));
    auto refused = stranger.login("nobody", env.password);
    ASSERT_FALSE(refused.empty());
    EXPECT_EQ("28000", parseErrorFields(refused.back().body)['C']);
}

TEST_F(Authentication, SessionStartReportsVersionsKeyAndIdleStatus) {
    RawClient client;
    ASSERT_TRUE(client.connect(env.host, env.port));
    auto messages = client.login("trust_user", "");
    auto statuses = parameterStatuses(messages);
    EXPECT_EQ(std::to_string(kProtocol36), statuses["protocol_version"]);
    // at(0) throws on an empty string, so a version that was never reported fails the test instead
    // of reading out of range.
    EXPECT_EQ('v', statuses["server_version"].at(0));
    EXPECT_NE(0, client.backendPid());
    ASSERT_EQ('Z', messages.back().type);
    // The body of 'Z' is the transaction status alone, one letter without a NUL; "I" means that no
    // transaction is open.
    EXPECT_EQ("I", messages.back().body);
}

TEST_F(Authentication, OfferedProtocolVersionAboveTheServersIsCappedAndALowerOneKept) {
    struct Case {
        // The major version is in the upper 16 bits and the minor in the lower: 0x30009 is 3.9,
        // which is above what the server speaks and comes back as kProtocol36, while 0x30002 is
        // 3.2 and comes back unchanged.
        int32_t offered;
        std::string reported;
    } cases[] = {{0x30009, std::to_string(kProtocol36)}, {0x30002, std::to_string(0x30002)}};
    for (const auto& c : cases) {
        RawClient client;
        ASSERT_TRUE(client.connect(env.host, env.port));
        client.sendStartup("trust_user", {}, kProtocol35, c.offered);
        auto statuses = parameterStatuses(client.receiveUntilReady());
        EXPECT_EQ(c.reported, statuses["protocol_version"]);
    }
}

// Changes the password for good: it needs the fresh servers that scripts/test starts for each run.
TEST_F(Authentication, ExpiredPasswordIsChangedThenAccepted) {
    RawClient client;
    ASSERT_TRUE(client.connect(env.host, env.port));
    client.sendStartup("expired_user");
    Message md5 = client.receive();
    ASSERT_EQ('R', md5.type);
    Reader md5Request(md5.body);
    ASSERT_EQ(5, md5Request.int32());
    // The four salt bytes follow the request code directly, so they can be read only after the
    // int32 above. The answer is hashed with them and holds for this connection only.
    std::string salt = md5Request.bytes(4);
    client.sendMessage('p', Body().str(md5Answer(env.password, "expired_user", salt)).data());

    Message expired = client.receive();
    ASSERT_EQ('R', expired.type);
    Reader request(expired.body);
    // The old password was right, yet code 9 comes in place of 0. Its fields follow in a fixed
    // order: hash kind, policy count, one int32 for each policy, salt length, salt.
    ASSERT_EQ(9, request.int32());
    EXPECT_EQ(5, request.int32());  // hash kind: MD5 form with the user name
    int32_t policyCount = request.int32();
    ASSERT_GE(policyCount, 0);
    ASSERT_LE(policyCount, 7);
    // The policy values are read only to reach the salt length behind them; the asserted range of
    // 0 to 7 keeps a garbled count from driving this loop.
    for (int i = 0; i < policyCount; ++i) request.int32();
    int32_t saltLength = request.int32();
    EXPECT_GE(saltLength, 1);
    EXPECT_LE(saltLength, 64);
    request.bytes(static_cast<size_t>(saltLength));
    EXPECT_TRUE(request.atEnd());

    std::string newPassword = env.password + "New1";
    // The new password goes out in its MD5 form with the user name, without the salt of either
    // request.
    client.sendMessage('n', Body().str(md5Form(newPassword, "expired_user")).data());
    auto rest = client.receiveUntilReady();
    ASSERT_GE(rest.size(), 2u);
    // Code 10 confirms the change and code 0 then accepts the session, so no second login is
    // needed on this socket.
    EXPECT_EQ(10, Reader(rest[0].body).int32());
    EXPECT_EQ(0, Reader(rest[1].body).int32());
    EXPECT_EQ('Z', rest.back().type);

    // A second connection shows that the new password was stored and does not just hold for the
    // session that set it.
    RawClient again;
    ASSERT_TRUE(again.connect(env.host, env.port));
    auto accepted = again.login("expired_user", newPassword);
    EXPECT_EQ('Z', accepted.back().type) << typesOf(accepted);
}

TEST_F(Authentication, PasswordExpiringSoonIsAnnouncedBeforeAcceptance) {
    RawClient client;
    ASSERT_TRUE(client.connect(env.host, env.port));
    auto messages = client.login("expiring_user", env.password);
    std::vector<int32_t> codes;
    for (const auto& message : messages)
        if (message.type == 'R') codes.push_back(Reader(message.body).int32());
    // The whole sequence is compared: the password request, the notice with code 11, then the
    // acceptance. A notice sent after the 0 would fail here.
    EXPECT_EQ(std::vector<int32_t>({65536, 11, 0}), codes);
    EXPECT_EQ('Z', messages.back().type);
}

TEST_F(Authentication, LoadBalanceRequestIsDeclinedOrRedirected) {
    const std::string request = Body().int32(80936960).data();
    RawClient declined;
    ASSERT_TRUE(declined.connect(env.host, env.port));
    declined.sendPacket(request);
    EXPECT_EQ('N', declined.receiveByte());
    // The same socket goes on to the startup.
    auto accepted = declined.login("trust_user", "");
    EXPECT_EQ('Z', accepted.back().type);

    // The skip stands after the first half, so the declined case is checked even where no
    // load-balancing server runs.
    if (env.loadBalancePort == 0) GTEST_SKIP() << "no load-balancing server";
    RawClient redirected;
    ASSERT_TRUE(redirected.connect(env.host, env.loadBalancePort));
    redirected.sendPacket(request);
    ASSERT_EQ('Y', redirected.receiveByte());
    // After the 'Y' come the length and the port, four bytes each, and then the host. The length
    // counts those eight bytes too, so a host of nine letters with its NUL gives 18, and 18 - 8 =
    // 10 bytes are left to read.
    Reader header(redirected.receiveBytes(8));
    int32_t length = header.int32();
    EXPECT_EQ(env.port, header.int32());
    std::string host = redirected.receiveBytes(static_cast<size_t>(length - 8));
    EXPECT_EQ(env.host + std::string(1, '\0'), host);
}

TEST_F(Authentication, SslRequestIsAnsweredNoAndStartupFollows) {
    RawClient client;
    ASSERT_TRUE(client.connect(env.host, env.port));
    client.sendPacket(Body().int32(80877103).data());
    // The refusal is one bare byte without type or length, and the same socket then carries an
    // ordinary startup.
    EXPECT_EQ('N', client.receiveByte());
    auto accepted = client.login("trust_user", "");
    EXPECT_EQ('Z', accepted.back().type);
}
