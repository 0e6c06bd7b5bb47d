#include "libpq-int.h"

// TLS sessions are not built into the library yet: a server that accepts the
// SSL request cannot be used, and the attempt fails with this text.
namespace
{
const char kNoTls[] = "SSL connection requested by the server, but this client library has no SSL support yet\n";
}

int pqsecure_initialize(pg_conn* conn)
{
    printfPQExpBuffer(&conn->errorMessage, "%s", kNoTls);
    return -1;
}

PollingStatus pqsecure_open_client(pg_conn* conn)
{
    printfPQExpBuffer(&conn->errorMessage, "%s", kNoTls);
    return POLLING_FAILED;
}
