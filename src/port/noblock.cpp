/*
 * Switches a descriptor between non-blocking and blocking mode with fcntl, returning false on
 * failure.
 */
#include "port.h"

#include <fcntl.h>

bool pg_set_noblock(int sock)
{
    return fcntl(sock, F_SETFL, O_NONBLOCK) != -1;
}

bool pg_set_block(int sock)
{
    const int flags = fcntl(sock, F_GETFL);
    if (flags < 0)
        return false;
    return fcntl(sock, F_SETFL, flags & ~O_NONBLOCK) != -1;
}
