// The connection's side of the login, against a server that answers with the
// fuzz input: load-balance and SSL answers, authentication requests of every
// kind, errors and notices, then the parameters, key data and ready-for-query
// that end a login, and a first query on the session when the login succeeds.
//
// The first byte chooses the connection's settings:
//   bits 0-1 sslmode (disable, allow, prefer, require), bit 2 load balancing,
//   bit 3 no password, bits 4-5 requested protocol (3.4, 3.5, 3.6, 3.5).
// The rest is the server's byte stream.

#include "FuzzInput.h"
#include "FuzzPeer.h"
#include "FuzzWorkspace.h"
#include "ResultReader.h"
#include "libpq-int.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netdb.h>

// A load-balance reply names any host the input likes: the run must never
// reach a resolver or a real server, so every name lookup fails at once.
extern "C" int getaddrinfo(const char*, const char*, const struct addrinfo*, struct addrinfo** result)
{
    *result = nullptr;
    return EAI_NONAME;
}

// The password-changed and password-expiring answers pause for the user to
// read them; a fuzz run has no reader.
extern "C" unsigned int sleep(unsigned int) { return 0; }

namespace
{
const char* const kSslModes[] = {"disable", "allow", "prefer", "require"};
const uint32_t kRequestedProtocols[] = {PG_PROTOCOL_3_4, PG_PROTOCOL_3_5, PG_PROTOCOL_3_6, PG_PROTOCOL_3_5};

// What connectDBStart leaves behind once the socket is connected, with the
// fuzz peer's socket in place of a TCP one and no further address to try.
pg_conn* connectedConnection(uint8_t settings, int socket)
{
    pg_conn* conn = makeEmptyPGconn();
    if (!conn)
        std::abort();
    conn->host = strdup("fuzz.invalid");
    conn->port = strdup("5433");
    conn->user = strdup("fuzz_user");
    conn->dbname = strdup("fuzz_db");
    conn->sslmode = strdup(kSslModes[settings & 3]);
    conn->krbsrvname = strdup("kestova");
    conn->krbhostname = strdup("fuzz.invalid");
    conn->noPassword = (settings & 8) != 0;
    conn->password = strdup(conn->noPassword ? "" : "fuzz_password");
    conn->loadBalancing = (settings & 4) != 0;
    conn->requestedProtocolVersion = kRequestedProtocols[(settings >> 4) & 3];
    conn->protocolVersion = PG_PROTOCOL_3_6;
    if (conn->sslmode[0] == 'd')
        conn->allowSslTry = 0;
    if (conn->sslmode[0] == 'a')
        conn->waitSslTry = 1;
    conn->noticeHooks.noticeReceiver = fuzz::ReadNotice;
    conn->socket = socket;
    conn->status = CONN_PHASE_SOCKET_CONNECTED;
    return conn;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareWorkspace();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t settings = input.byte();
    fuzz::FuzzPeer server(input.rest(), input.restSize());
    pg_conn* conn = connectedConnection(settings, server.clientSocket());
    if (connectDBComplete(conn))
    {
        pg_result* res = PQexec(conn, "select 1");
        fuzz::ReadWholeResult(res);
        PQclear(res);
    }
    fuzz::ReadWholeResult(PQgetCurrentResult(conn));
    PQfinish(conn);
    return 0;
}
