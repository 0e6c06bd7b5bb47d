/*
 * Builds scripted servers, client connections aimed at them through a loopback relay, and the
 * exact bytes both sides should exchange. A test adds its servers first, in the order in which
 * connections will arrive, then connects, and at the end collects the scripts' failures. Expected
 * packets are assembled by hand, so fields and their order must match what the client sends byte
 * for byte.
 */
#include "ConnectHarness.h"

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace connecttest
{
ConnectHarness::ConnectHarness()
{
    // Left set in the caller's environment, these could add parameters to the startup packet that
    // the default expectation does not list. They are not restored afterwards.
    for (const char* name : {"KESH_DATESTYLE", "PGDATESTYLE", "KESH_TZ", "PGTZ", "KESH_GEQO", "PGGEQO"})
        unsetenv(name);
}

ScriptedPeer& ConnectHarness::addServer()
{
    m_servers.push_back(std::make_unique<ScriptedPeer>());
    // Sockets enter the relay in the same order as m_servers, which ties the n-th script to the
    // n-th connection.
    m_relay.addPeerSocket(m_servers.back()->releaseClientSocket());
    return *m_servers.back();
}

ConnPtr ConnectHarness::connect(const char* sslmode, const char* password)
{
    const std::string portText = std::to_string(port());
    ConnPtr conn(PQcreateConn("127.0.0.1", portText.c_str(), nullptr, nullptr, "db", "alice", password, sslmode));
    if (!conn)
        return conn;
    if (!password)
    {
        // The password file must not supply one either.
        free(conn->password);
        // The record's strings are released with free, so replacements must come from strdup, not
        // from a literal.
        conn->password = strdup("");
        conn->noPassword = 1;
    }
    free(conn->connect_timeout);
    conn->connect_timeout = strdup("10");
    PQsetClientTypeName(conn.get(), "ODBC");
    PQsetClientVersion(conn.get(), "1.0.0");
    return conn;
}

std::string ConnectHarness::finishAll()
{
    std::string failures;
    // Every script is finished even after one fails, so the result holds all the messages.
    for (auto& server : m_servers)
        failures += server->finish();
    return failures;
}

Bytes int32Bytes(uint32_t value)
{
    // Each cast keeps the low 8 bits of the shifted value: 196613 is 0x00030005 and gives 00 03 00
    // 05.
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    return Bytes(bytes, 4);
}

Bytes sslRequest()
{
    // The length is passed because the bytes contain zeros; the first four hold the packet's own
    // size, 8.
    return Bytes("\x00\x00\x00\x08\x04\xd2\x16\x2f", 8);
}

Bytes loadBalanceRequest()
{
    return Bytes("\x00\x00\x00\x08\x04\xd3\x00\x00", 8);
}

Bytes expectedStartupPacket(uint32_t offeredProtocol)
{
    StartupExpectation expectation;
    expectation.offeredProtocol = offeredProtocol;
    return expectedStartupPacket(expectation);
}

Bytes expectedStartupPacket(const StartupExpectation& expectation)
{
    utsname system{};
    uname(&system);
    const std::string os = std::string(system.sysname) + " " + system.release + " " + system.machine;
    const passwd* user = getpwuid(getuid());

    auto pair = [](const std::string& name, const std::string& value) { return name + '\0' + value + '\0'; };
    Bytes body = int32Bytes(expectation.requestedProtocol);
    // 17 is the 16 letters of the name plus its zero byte. The value is four raw bytes rather than
    // text, so pair() does not fit here.
    body += Bytes("protocol_version\0", 17) + int32Bytes(expectation.offeredProtocol) + Bytes(1, '\0');
    body += pair("user", "alice");
    if (!expectation.withPassword)
        body += pair("nopassword", "Y");
    body += pair("database", "db");
    body += pair("client_type", "ODBC");
    body += pair("client_version", "1.0.0");
    body += pair("client_os", os);
    // getpwuid returns null for a user id without an account entry; the name is then sent empty.
    body += pair("client_os_user_name", user ? user->pw_name : "");
    body += pair("client_pid", std::to_string(expectation.pid ? expectation.pid : getpid()));
    for (const auto& [name, value] : expectation.extra)
        body += pair(name, value);
    body += Bytes(1, '\0');
    // The length field counts itself, hence the 4 added to the body; the body already includes the
    // single zero that ends the list.
    return int32Bytes(static_cast<uint32_t>(body.size() + 4)) + body;
}

Bytes acceptLogin()
{
    return WireMessage('R').int32(0).bytes() + WireMessage('S').str("server_version").str("12.0.1").bytes() +
           WireMessage('K').int32(4242).int32(777).bytes() + WireMessage('Z').byte('I').bytes();
}

Bytes loginRejected()
{
    // Each field is a code byte followed by a zero-terminated string, and a zero in place of a
    // code ends the message.
    return WireMessage('E')
        .byte('S')
        .str("FATAL")
        .byte('C')
        .str("28000")
        .byte('M')
        .str("Authentication failed for username \"alice\"")
        .byte(0)
        .bytes();
}
} // namespace connecttest
