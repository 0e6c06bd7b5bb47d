// The backend message parser on a ready connection, fed the fuzz input as all
// that the server sends, while the connection is idle or runs a command the
// way the driver does: simple queries, results fetched in parts, prepared
// statements, and both kinds of COPY LOCAL load.
//
// Byte 0 chooses the protocol version the server reported (3.0 + byte % 7),
// byte 1 the session path (SessionClient.h). The rest is the server's byte
// stream.

#include "CopyLocalClient.h"
#include "FuzzInput.h"
#include "FuzzPeer.h"
#include "FuzzWorkspace.h"
#include "ResultReader.h"
#include "SessionClient.h"
#include "libpq-int.h"

#include <cstdlib>
#include <cstring>

namespace
{
pg_conn* readyConnection(uint8_t version, int socket)
{
    pg_conn* conn = makeEmptyPGconn();
    if (!conn)
        std::abort();
    conn->user = strdup("fuzz_user");
    conn->socket = socket;
    conn->status = CONN_PHASE_OK;
    conn->protocolVersion = 0x30000 + version % 7;
    conn->clientType = CLIENT_TYPE_BUFFER_LIMITED;
    conn->rowLimit = UINT64_MAX;
    conn->noticeHooks.noticeReceiver = fuzz::ReadNotice;
    return conn;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::PrepareWorkspace();
    fuzz::PrepareCopyLocalFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzInput input(data, size);
    const uint8_t version = input.byte();
    const uint8_t path = input.byte();
    fuzz::FuzzPeer server(input.rest(), input.restSize());
    pg_conn* conn = readyConnection(version, server.clientSocket());
    fuzz::RunSessionPath(conn, path);
    PQfinish(conn);
    return 0;
}
