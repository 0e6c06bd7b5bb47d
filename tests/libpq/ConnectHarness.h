#ifndef KESTOVA_TEST_CONNECTHARNESS_H
#define KESTOVA_TEST_CONNECTHARNESS_H

#include "LoopbackRelay.h"
#include "ScriptedPeer.h"
#include "libpq-int.h"

#include <memory>
#include <string>
#include <vector>

// Scripted servers behind a loopback port, and connections aimed at them.
namespace connecttest
{
using testsupport::Bytes;
using testsupport::ScriptedPeer;
using testsupport::WireMessage;

struct ConnDeleter
{
    void operator()(pg_conn* conn) const { PQfinish(conn); }
};
using ConnPtr = std::unique_ptr<pg_conn, ConnDeleter>;

class ConnectHarness
{
public:
    ConnectHarness();

    // A new scripted server; the n-th call answers the n-th connection.
    ScriptedPeer& addServer();
    int port() const { return m_relay.port(); }
    int acceptedConnections() { return m_relay.acceptedConnections(); }

    // A connection to the relay as user "alice" with password "s3cret" (NULL
    // for none) and database "db", with a fixed client identification and a
    // 10-second deadline so that a broken script cannot hang the test.
    ConnPtr connect(const char* sslmode, const char* password = "s3cret");

    // Ends every script; "" when all passed.
    std::string finishAll();

private:
    LoopbackRelay m_relay;
    std::vector<std::unique_ptr<ScriptedPeer>> m_servers;
};

// Big-endian 32-bit value as 4 bytes.
Bytes int32Bytes(uint32_t value);
// The 8-byte SSL request and load-balance request.
Bytes sslRequest();
Bytes loadBalanceRequest();
// The startup packet the harness's connection sends, built here from the
// wire format rather than by the library.
struct StartupExpectation
{
    uint32_t offeredProtocol = 196614;
    bool withPassword = true;
    std::vector<std::pair<std::string, std::string>> extra;  // environment parameters
    uint32_t requestedProtocol = 196613;
    int pid = 0;  // 0: this process
};
Bytes expectedStartupPacket(const StartupExpectation& expectation);
Bytes expectedStartupPacket(uint32_t offeredProtocol = 196614);
// What a server sends once it accepts a login: request code 0, parameters,
// key data and ready-for-query.
Bytes acceptLogin();
// A fatal error as the server sends it for a refused login.
Bytes loginRejected();
} // namespace connecttest

#endif
