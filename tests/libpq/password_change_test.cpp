/*
 * Tests logins in which the server announces an expired or changed password, with a scripted
 * server on one side and a real terminal on the other. The login runs in a child process on a
 * pseudo-terminal, or with no terminal at all, while the parent scripts the server, types the
 * answers and collects the outcome through a pipe. The startup packet contains the child's process
 * id, so the server's script can be written only after the fork. Finally finishAll() has to return
 * an empty string.
 */
#include "ConnectHarness.h"
#include "child_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <pty.h>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace connecttest;

namespace
{
// Limits each single wait for the terminal, the pipe or the child, not a test as a whole.
const int kTimeoutMs = 20000;
const std::string kUserSalt = "NaCl-user-salt";

// A password-change request: hash kind, policy values, user salt.
Bytes changeRequest(int hashKind, const std::vector<int>& policy)
{
    WireMessage message('R');
    // After code 9 and the hash kind comes the number of policy values, then the values
    // themselves. For {16, 6} the count is 2, and the reader needs it to find where the salt's
    // length begins.
    message.int32(9).int32(hashKind).int32(static_cast<int32_t>(policy.size()));
    for (int value : policy)
        message.int32(value);
    message.int32(static_cast<int32_t>(kUserSalt.size())).raw(kUserSalt);
    return message;
}

struct LoginOutcome
{
    // Holds what PQloginConn() returned, or -1 when the child or the pipe failed and there is no
    // login result.
    int result;
    std::string error;
    std::string screen;  // everything the terminal showed
};

// Logs in from a child process whose controlling terminal is a
// pseudo-terminal, typing the two answers when the prompts appear. The
// server's script after the startup packet is `afterStartup`.
LoginOutcome loginOnTerminal(ConnectHarness& harness, ScriptedPeer& server, const char* protocol,
                             const std::string& first, const std::string& second, const Bytes& afterStartup,
                             const Bytes& answer = "", const Bytes& afterAnswer = "")
{
    // The outcome travels through a pipe of its own, because the terminal carries the prompts and
    // would mix them with it.
    int report[2];
    if (pipe(report) != 0)
        return {-1, "pipe failed", ""};
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0)
    {
        close(report[0]);
        ConnPtr conn = harness.connect("disable");
        PQsetProtocolVersion(conn.get(), protocol);
        // The result is a single digit directly followed by the message, as in "0timeout expired".
        // The parent splits the text after the first character and relies on this.
        const std::string outcome = std::to_string(PQloginConn(conn.get())) + PQerrorMessage(conn.get());
        const bool written = write(report[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
        // _exit() skips destructors and exit handlers, so the child does not tear down the harness
        // or test state it shares by the fork.
        _exit(written ? 0 : 1);
    }
    // As long as the parent holds a write end, the pipe cannot reach its end and reading the
    // outcome would run into the timeout.
    close(report[1]);
    StartupExpectation startup;
    startup.pid = child;
    // The number is the major version times 65536 plus the minor: 3 * 65536 + 4 = 196612 for
    // "3.4", and one more for "3.5".
    startup.requestedProtocol = std::string(protocol) == "3.4" ? 196612 : 196613;
    server.expect(expectedStartupPacket(startup)).send(afterStartup);
    // An empty answer means that the script ends with the request, for attempts that must stop
    // before a password is sent.
    if (!answer.empty())
        server.expect(answer).send(afterAnswer);

    std::string screen = childtest::readUntil(master, "New password: ", kTimeoutMs);
    // Typing starts only after the prompt has appeared. The added newline is the Enter key and
    // accounts for the + 1; the temporary string lives until write() has returned.
    if (write(master, (first + "\n").data(), first.size() + 1) < 0)
        screen += "<write failed>";
    // An empty first entry is refused at once, so waiting for a second prompt would only use up
    // the timeout.
    if (!first.empty())
    {
        screen += childtest::readUntil(master, "Retype new password: ", kTimeoutMs);
        if (write(master, (second + "\n").data(), second.size() + 1) < 0)
            screen += "<write failed>";
    }
    const std::string outcome = childtest::readAll(report[0], kTimeoutMs);
    // Picks up what was printed after the last prompt, such as the final success or error line.
    screen += childtest::readAll(master, 500);
    const int status = childtest::waitBounded(child, kTimeoutMs);
    close(report[0]);
    close(master);
    if (status != 0 || outcome.empty())
        return {-1, "child failed", screen};
    return {outcome[0] - '0', outcome.substr(1), screen};
}

struct TimedLogin
{
    int result;
    // Measured in the child around PQloginConn() alone, so starting the process and setting up the
    // connection do not count.
    double seconds;
    std::string error;
};

// Logs in with login timeout 3 from a child process whose controlling terminal
// is a pseudo-terminal, the server sending `afterStartup` in one packet.
TimedLogin timedLoginOnTerminal(ConnectHarness& harness, ScriptedPeer& server, const Bytes& afterStartup)
{
    int report[2];
    if (pipe(report) != 0)
        return {-1, 0, "pipe failed"};
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0)
    {
        close(report[0]);
        ConnPtr conn = harness.connect("disable");
        pqReplaceString(&conn->connect_timeout, "3");
        const auto start = std::chrono::steady_clock::now();
        const int result = PQloginConn(conn.get());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Three parts separated by blanks, for example "0 3.001234 timeout expired". The message
        // comes last because it may contain blanks itself.
        const std::string outcome = std::to_string(result) + " " + std::to_string(seconds) + " " +
                                    PQerrorMessage(conn.get());
        const bool written = write(report[1], outcome.data(), outcome.size()) == static_cast<ssize_t>(outcome.size());
        _exit(written ? 0 : 1);
    }
    close(report[1]);
    StartupExpectation startup;
    startup.pid = child;
    server.expect(expectedStartupPacket(startup)).send(afterStartup);
    const std::string outcome = childtest::readAll(report[0], kTimeoutMs);
    childtest::readAll(master, 200);
    const int status = childtest::waitBounded(child, kTimeoutMs);
    close(report[0]);
    close(master);
    // These values stand if the child failed or its report cannot be read.
    TimedLogin login{-1, 0, "child failed"};
    std::istringstream fields(outcome);
    // After the number is read, the position is that of the blank behind it. In "0 3.001234
    // timeout expired" that is 10, so the message starts at 11. An accepted login has nothing
    // there and gives an empty error.
    if (status == 0 && fields >> login.result >> login.seconds)
        login.error = outcome.substr(static_cast<size_t>(fields.tellg()) + 1);
    return login;
}
} // namespace

// A server may tell of a changed or soon expiring password as often as it
// likes: the login pauses for the reader once, and never past its deadline.
TEST(PasswordChange, NoticesPauseTheLoginOnceAndWithinItsTimeout)
{
    Bytes notices;
    // Twenty rounds of two make 40 notices, so pauses taken for each of them would add up against
    // the 3-second timeout.
    for (int i = 0; i < 20; ++i)
        notices += WireMessage('R').int32(10).bytes() + WireMessage('R').int32(11).bytes();
    struct Case
    {
        const char* name;
        Bytes script;
        int result;
        const char* error;
    };
    const Case cases[] = {
        {"notices, then the login is accepted", notices + acceptLogin(), 1, ""},
        {"notices, then silence", notices, 0, "timeout expired\n"},
    };
    for (const Case& c : cases)
    {
        ConnectHarness harness;
        const TimedLogin login = timedLoginOnTerminal(harness, harness.addServer(), c.script);
        EXPECT_EQ(login.result, c.result) << c.name << ": " << login.error;
        EXPECT_EQ(login.error, c.error) << c.name;
        // The login timeout of 3 seconds plus one second of tolerance.
        EXPECT_LT(login.seconds, 3.0 + 1.0) << c.name;
        EXPECT_EQ(harness.finishAll(), "") << c.name;
    }
}

// The expired-password flow: prompts on the terminal without echo, checks the
// policy, and sends the new password in the form the server asked for. The
// expected forms were computed independently for user "alice", new password
// "N3wPass!" and the user salt above.
TEST(PasswordChange, SendsTheNewPasswordInTheAskedForm)
{
    struct Case
    {
        int hashKind;
        const char* protocol;
        std::string sent;
    };
    // Kind 0 asks for the plain password and kind 5 for the md5 form. For kind 65536 the protocol
    // decides: 3.4 gets the md5 form, 3.5 the sha512 form.
    const Case cases[] = {
        {0, "3.5", "N3wPass!"},
        {65536, "3.4", "md553b17bf7d15fbe3e3216e30a174660aa"},
        {5, "3.5", "md553b17bf7d15fbe3e3216e30a174660aa"},
        {65536, "3.5",
         "sha512c3a3aed0cda1d8db9c835782cb4d51bd04ea46e894170c411216d95d57abb71a3b1efc08ae05f2beac9aed00e183e31a725d3d"
         "a812cf9371f2ba64a4e3c5a135"},
    };
    for (const Case& c : cases)
    {
        ConnectHarness harness;
        ScriptedPeer& server = harness.addServer();
        // Only the first two policy slots are sent: the rest mean no limit.
        const LoginOutcome outcome =
            loginOnTerminal(harness, server, c.protocol, "N3wPass!", "N3wPass!", changeRequest(c.hashKind, {16, 6}),
                            WireMessage('n').str(c.sent), WireMessage('R').int32(10).bytes() + acceptLogin());
        EXPECT_EQ(outcome.result, 1) << c.hashKind << ": " << outcome.error;
        EXPECT_NE(outcome.screen.find("The password has expired."), std::string::npos) << outcome.screen;
        EXPECT_NE(outcome.screen.find("Changing password for alice"), std::string::npos) << outcome.screen;
        EXPECT_NE(outcome.screen.find("Password changed."), std::string::npos) << outcome.screen;
        // The parent typed the password twice, so finding it on the screen would mean that echo
        // was on.
        EXPECT_EQ(outcome.screen.find("N3wPass!"), std::string::npos) << "echoed: " << outcome.screen;
        EXPECT_EQ(harness.finishAll(), "") << c.hashKind;
    }
}

TEST(PasswordChange, RefusedNewPasswordsEndTheAttempt)
{
    struct Case
    {
        const char* name;
        std::string first;
        std::string second;
        std::string error;
        std::string screen;
    };
    // The policy of this test allows at most 6 characters, and "N3wPass!" has 8. That refusal is
    // explained in the connection's error, whereas a mismatch or an empty entry is explained on
    // the terminal and leaves only a general error text.
    const Case cases[] = {
        {"policy", "N3wPass!", "N3wPass!", "The password is too long\nHINT: Maximum password length is 6 characters\n",
         ""},
        {"mismatch", "N3wPass!", "Other1!", "password change was not completed\n", "Error: Passwords do not match."},
        {"empty", "", "", "password change was not completed\n", "Error: New password cannot be empty."},
    };
    for (const Case& c : cases)
    {
        ConnectHarness harness;
        ScriptedPeer& server = harness.addServer();
        // No answer is passed, so the server's script has no step for a new password after its
        // request.
        const LoginOutcome outcome =
            loginOnTerminal(harness, server, "3.5", c.first, c.second, changeRequest(0, {6, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(outcome.result, 0) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        EXPECT_NE(outcome.screen.find(c.screen), std::string::npos) << c.name << ": " << outcome.screen;
        EXPECT_EQ(harness.finishAll(), "") << c.name;
    }
}

// An application without a terminal: its standard input is its own data and
// must not become the account's new password, nor may its output show prompts.
TEST(PasswordChange, WithoutTerminalTheLoginFailsAndTheStandardStreamsAreLeftAlone)
{
    ConnectHarness harness;
    ScriptedPeer& server = harness.addServer();
    // The first argument is fed to the child's standard input. It holds a valid password twice, so
    // a login that fell back to reading it would find usable answers.
    const childtest::DetachedRun run = childtest::runWithoutTerminal(
        "N3wPass!\nN3wPass!\n",
        [&harness] {
            ConnPtr conn = harness.connect("disable");
            return std::to_string(PQloginConn(conn.get())) + PQerrorMessage(conn.get());
        },
        kTimeoutMs,
        [&server](pid_t child) {
            // This callback runs with the child's process id, which the expected startup packet
            // needs.
            StartupExpectation startup;
            startup.pid = child;
            server.expect(expectedStartupPacket(startup)).send(changeRequest(0, {16, 6}));
        });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.report,
              "0The password has expired and must be changed, but there is no terminal to ask for a new one\n");
    // The whole input must still be unread, which proves that the login took nothing from it, not
    // even the first line.
    EXPECT_EQ(run.unreadInput, "N3wPass!\nN3wPass!\n");
    EXPECT_EQ(run.printed, "");
    EXPECT_EQ(harness.finishAll(), "");
}
