// Read-only accessors of a connection.

#include "libpq-int.h"

#include <cstring>

// The returned text belongs to the connection and must not be freed. Without a host name the
// socket path stands in, which may itself be NULL.
const char* PQhost(const pg_conn* conn)
{
    if (!conn)
        return nullptr;
    return conn->host ? conn->host : conn->socketPath;
}

const char* PQport(const pg_conn* conn)
{
    return conn ? conn->port : nullptr;
}

ConnectionPhase PQstatus(const pg_conn* conn)
{
    return conn ? static_cast<ConnectionPhase>(conn->status) : CONN_PHASE_BAD;
}

// The order of the tests matters: a connection that is not established reports UNKNOWN, a command
// in progress reports ACTIVE, and only an idle connection reports the stored transaction state.
TransactionStatus PQtransactionStatus(const pg_conn* conn)
{
    if (!conn || conn->status != CONN_PHASE_OK)
        return TRANS_STATUS_UNKNOWN;
    if (conn->asyncStatus != ASYNC_STATUS_IDLE)
        return TRANS_STATUS_ACTIVE;
    return static_cast<TransactionStatus>(conn->transactionStatus);
}

// Names are compared exactly, including case. NULL means an unknown name, and a found value stays
// owned by the connection.
const char* PQparameterStatus(const pg_conn* conn, const char* paramName)
{
    if (!conn || !paramName)
        return nullptr;
    for (const ParameterStatusEntry* entry = conn->parameterStatus; entry; entry = entry->next)
    {
        if (strcmp(entry->name, paramName) == 0)
            return entry->value;
    }
    return nullptr;
}

const char* PQerrorMessage(const pg_conn* conn)
{
    if (!conn)
        return "connection pointer is NULL\n";
    // A buffer broken by a failed allocation has no text.
    return conn->errorMessage.data ? conn->errorMessage.data : "";
}

int PQconnectionLoadBalancingEnabled(const pg_conn* conn)
{
    return conn ? conn->loadBalancing : 0;
}

int PQconnectionLoadBalancingAttempted(const pg_conn* conn)
{
    return conn ? conn->loadBalancingAttempt : 0;
}
