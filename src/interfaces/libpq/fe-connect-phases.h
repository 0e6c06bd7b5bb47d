#ifndef KESTOVA_FE_CONNECT_PHASES_H
#define KESTOVA_FE_CONNECT_PHASES_H

// The phase handlers PQconnectPoll runs. Each returns a PollingStatus for the
// caller, or PHASE_CONTINUE to run the handler of the (new) status at once.

struct pg_conn;

const int PHASE_CONTINUE = -1;

// Deletes the GSS-API context and marks the connection bad; POLLING_FAILED.
// The socket stays open until PQfinish.
int pqConnectFailed(pg_conn* conn);

// CONN_PHASE_STARTUP_SENT: the authentication exchange.
int pqPollAuthentication(pg_conn* conn);
// CONN_PHASE_AUTHENTICATED: waiting for the server to be ready.
int pqPollReady(pg_conn* conn);

#endif
