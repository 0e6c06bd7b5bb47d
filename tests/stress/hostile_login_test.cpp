// Logins through the driver manager, with SQL_ATTR_LOGIN_TIMEOUT 3, against servers that misbehave
// before the session is ready. Whatever the server announces and however slowly it sends, the
// login ends within the login timeout plus one second and the process stays small. Each login runs
// in a child process on a pseudo-terminal (where a password notice pauses for its reader), which
// also gives the login's own peak memory.

#include "StressSession.h"

#include "LoopbackListener.h"
#include "WireMessage.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using testsupport::Bytes;
using testsupport::WireMessage;

const int kLoginTimeout = 3;
const long kPeakMemoryKb = 100 * 1024;
// Far beyond any bound asserted: only a login that never ends meets it.
const int kChildLimitMs = 60000;

Bytes Int32(uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    return Bytes(bytes, 4);
}

bool SendAll(int fd, const Bytes& bytes)
{
    return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

bool ReadExactly(int fd, char* out, size_t count)
{
    while (count > 0) {
        const ssize_t n = recv(fd, out, count, 0);
        if (n <= 0) return false;
        out += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Reads one packet that starts with its big-endian length: the startup packet (whose length
// counts itself) or a Kerberos sendauth message (whose length does not).
bool ReadPacket(int fd, bool lengthCountsItself)
{
    unsigned char word[4];
    if (!ReadExactly(fd, reinterpret_cast<char*>(word), 4)) return false;
    uint32_t length = (uint32_t(word[0]) << 24) | (uint32_t(word[1]) << 16) | (uint32_t(word[2]) << 8) | word[3];
    if (lengthCountsItself) length -= 4;
    if (length > (1u << 20)) return false;
    Bytes body(length, '\0');
    return ReadExactly(fd, body.data(), body.size());
}

void UntilTheClientLeaves(int fd)
{
    char discard[4096];
    while (recv(fd, discard, sizeof discard, 0) > 0) {
    }
}

void SendSlowly(int fd, const Bytes& bytes, std::chrono::milliseconds pause)
{
    for (char byte : bytes) {
        std::this_thread::sleep_for(pause);
        if (!SendAll(fd, Bytes(1, byte))) return;
    }
}

struct HostileServer {
    const char* name;
    bool needsKdc;  // a Kerberos server, named by the host name of its ticket
    std::function<void(int)> afterStartup;
};

std::ostream& operator<<(std::ostream& out, const HostileServer& s) { return out << s.name; }

const Bytes kAccepted = WireMessage('R').int32(0);

Bytes PasswordNotices()
{
    Bytes notices;
    for (int i = 0; i < 20; ++i) notices += WireMessage('R').int32(10).bytes() + WireMessage('R').int32(11).bytes();
    return notices;
}

const HostileServer kServers[] = {
    {"PasswordNoticesThenSilence", false,
     [](int fd) {
         if (SendAll(fd, PasswordNotices())) UntilTheClientLeaves(fd);
     }},
    // Up to the client's ticket as a Kerberos server would, then a byte of the answer every 0.8 s.
    {"Kerberos5AnswerAByteEvery800ms", true,
     [](int fd) {
         if (SendAll(fd, WireMessage('R').int32(2)) && ReadPacket(fd, false) && ReadPacket(fd, false) &&
             SendAll(fd, Bytes(1, '\0')) && ReadPacket(fd, false)) {
             SendSlowly(fd, Int32(0) + Int32(12) + Bytes(12, 'p'), std::chrono::milliseconds(800));
         }
     }},
    // The row's bytes keep coming as fast as the client takes them.
    {"DataRowOf2GBAfterTheLogin", false,
     [](int fd) {
         const Bytes chunk(1 << 16, 'd');
         if (!SendAll(fd, kAccepted + "D" + Int32(0x7FFFFF00))) return;
         while (SendAll(fd, chunk)) {
         }
     }},
};

struct LoginReport {
    double seconds = -1;
    std::string outcome = "the child reported nothing";
    long peakKb = -1;
};

// Reads the child's report while keeping its terminal drained; false when nothing more comes.
bool ReadReport(int reportFd, int terminalFd, std::string& report)
{
    pollfd fds[2] = {{reportFd, POLLIN, 0}, {terminalFd, POLLIN, 0}};
    if (poll(fds, 2, kChildLimitMs) <= 0) return false;
    char chunk[4096];
    if (fds[1].revents & POLLIN) {
        if (read(terminalFd, chunk, sizeof chunk) < 0) fds[1].fd = -1;
    }
    if (!(fds[0].revents & (POLLIN | POLLHUP))) return true;
    const ssize_t n = read(reportFd, chunk, sizeof chunk);
    if (n <= 0) return false;
    report.append(chunk, static_cast<size_t>(n));
    return true;
}

// In the child: one login through the driver manager; reports "<seconds> <SQLSTATE or connected>".
[[noreturn]] void LogInAndReport(const std::string& connectionString, int reportFd)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(kLoginTimeout), 0);
    std::string text = connectionString;
    const auto start = std::chrono::steady_clock::now();
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string report =
        std::to_string(seconds) + " " + (SQL_SUCCEEDED(rc) ? std::string("connected") : Diagnostic(SQL_HANDLE_DBC, dbc));
    const bool written = write(reportFd, report.data(), report.size()) == static_cast<ssize_t>(report.size());
    _exit(written ? 0 : 1);
}

LoginReport LogInFromATerminal(const HostileServer& server)
{
    int port = 0;
    const int listener = testsupport::ListenOnLoopback(1, port);
    int report[2];
    if (listener < 0 || pipe(report) != 0) return {};
    const std::string connectionString = "DRIVER={Kestova};Server=" +
                                         std::string(server.needsKdc ? "localhost" : "127.0.0.1") +
                                         ";Port=" + std::to_string(port) +
                                         ";Database=kestova;UID=alice;PWD=x;SSLMode=disable";
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        close(listener);
        close(report[0]);
        LogInAndReport(connectionString, report[1]);
    }
    close(report[1]);
    // The server starts only now, so that the child is forked from a process of one thread.
    std::thread serverThread([listener, &server] {
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, kChildLimitMs) <= 0) return;
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) return;
        if (ReadPacket(fd, true)) server.afterStartup(fd);
        close(fd);
    });
    std::string text;
    while (ReadReport(report[0], terminal, text)) {
    }
    if (text.empty()) kill(child, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    close(report[0]);
    close(terminal);
    close(listener);
    serverThread.join();

    LoginReport login;
    login.peakKb = usage.ru_maxrss;
    std::istringstream fields(text);
    if (fields >> login.seconds) std::getline(fields >> std::ws, login.outcome);
    return login;
}

class HostileLogin : public testing::TestWithParam<HostileServer> {};

TEST_P(HostileLogin, EndsWithinTheLoginTimeoutAndStaysSmall)
{
    const HostileServer& server = GetParam();
    if (server.needsKdc && Env("KRB5CCNAME").empty()) {
        GTEST_SKIP() << "no test KDC (eval \"$(scripts/kdc-up)\")";
    }
    const LoginReport login = LogInFromATerminal(server);
    std::cout << "[ measured ] " << server.name << ": " << login.outcome << " after " << login.seconds << " s, peak "
              << login.peakKb / 1024 << " MB\n";
    EXPECT_NE(login.outcome, "connected");
    EXPECT_GE(login.seconds, 0.0) << login.outcome;
    EXPECT_LT(login.seconds, kLoginTimeout + 1.0) << login.outcome;
    EXPECT_LT(login.peakKb, kPeakMemoryKb);
}

INSTANTIATE_TEST_SUITE_P(Servers, HostileLogin, testing::ValuesIn(kServers),
                         [](const testing::TestParamInfo<HostileServer>& info) { return info.param.name; });

} // namespace
