#ifndef KESTOVA_PORT_H
#define KESTOVA_PORT_H

// Operating-system helpers of the client library.

#include <cstddef>
#include <pwd.h>
#include <sys/types.h>

// ---- thread.cpp: re-entrant system look-ups ----

// The system's text for errnum, written into buf; "Unknown error" when the
// system has none. Returns the text.
const char* pqStrerror(int errnum, char* buf, size_t buflen);
// 0 when an entry for uid was found (into resultbuf, with buffer as its
// storage), -1 otherwise.
int pqGetpwuid(uid_t uid, passwd* resultbuf, char* buffer, size_t buflen, passwd** result);

// ---- noblock.cpp ----

bool pg_set_noblock(int sock);
bool pg_set_block(int sock);

#endif
