#ifndef KESTOVA_FE_AUTH_H
#define KESTOVA_FE_AUTH_H

// Answers to the server's authentication requests, and the process-wide
// lock under which the library calls GSS-API and the system crypt.

#include "pqexpbuffer.h"

struct pg_conn;

// Authentication request codes of the 'R' message.
enum AuthRequest
{
    AUTH_REQ_OK = 0,
    AUTH_REQ_KRB5 = 2,
    AUTH_REQ_PASSWORD = 3,
    AUTH_REQ_CRYPT = 4,
    AUTH_REQ_MD5 = 5,
    AUTH_REQ_SCM_CREDS = 6,
    AUTH_REQ_GSS = 7,
    AUTH_REQ_GSS_CONT = 8,
    AUTH_REQ_CHANGE_PASSWORD = 9,
    AUTH_REQ_PASSWORD_CHANGED = 10,
    AUTH_REQ_PASSWORD_GRACE = 11,
    AUTH_REQ_SHA512 = 65536,
    AUTH_REQ_MD5_ALT = 65541,
    AUTH_REQ_SHA512_ALT = 66048
};

// Answers one request; 0 when the answer was queued (or none was needed),
// -1 with the reason in errorMessage. The salts and tokens of the request are
// already in the connection; a password-change request's fields are read
// here, never past conn->authRequestEnd.
int fe_sendauth(int areq, pg_conn* conn, const char* hostname, const char* password, PQExpBuffer errorMessage);
// Forms and sends the 'p' message (the 'n' message for a password change).
int pg_password_sendauth(pg_conn* conn, const char* password, int areq);
int pg_local_sendauth(PQExpBuffer errorMessage);
// 0 with a new malloc'd password typed twice on the terminal, else -1.
int get_new_password(char** newPassword);

// The Kerberos 5 exchange, with Kerberos state of its own and within conn->loginDeadline.
int pg_krb5_sendauth(PQExpBuffer errorMessage, pg_conn* conn, const char* hostname);
void pg_an_to_ln(char* aname);

int pg_GSS_startup(pg_conn* conn);
int pg_GSS_continue(pg_conn* conn);
void pg_GSS_error(const char* mprefix, pg_conn* conn, unsigned int majStat, unsigned int minStat);

typedef void (*pgthreadlock_t)(int acquire);
// Locks the library's mutex when acquire is nonzero, unlocks it otherwise.
void default_threadlock(int acquire);
extern pgthreadlock_t pg_g_threadlock;

#endif
