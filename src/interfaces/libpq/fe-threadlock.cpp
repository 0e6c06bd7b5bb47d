/*
 * Supplies a process-wide mutex as the initial lock behind pg_g_threadlock, and finds the login
 * name of the effective user.
 */
#include "fe-auth.h"
#include "libpq-int.h"
#include "port.h"

#include <pthread.h>
#include <pwd.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
pthread_mutex_t libraryMutex = PTHREAD_MUTEX_INITIALIZER;
}

void default_threadlock(int acquire)
{
    if (acquire)
        pthread_mutex_lock(&libraryMutex);
    else
        pthread_mutex_unlock(&libraryMutex);
}

pgthreadlock_t pg_g_threadlock = default_threadlock;

// The re-entrant lookup needs no lock: no login waits here for another one.
char* fe_getauthname(PQExpBuffer)
{
    passwd entry;
    passwd* found = nullptr;
    char buffer[16384];
    // The name found lies in the local buffer, so the caller gets a heap copy to free.
    if (pqGetpwuid(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        return strdup(found->pw_name);
    return nullptr;
}
