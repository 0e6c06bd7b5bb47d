/*
 * Keeps a growable text that stays NUL-terminated, with len excluding the terminator and maxlen
 * counting the allocated bytes. The append and printf routines reserve room through
 * enlargePQExpBuffer before text becomes part of the buffer. When no room can be had, the addition
 * is dropped without a report and the earlier text stays.
 */
#include "pqexpbuffer.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const uint64_t kInitialSize = 256;
const uint64_t kMaxSize = INT_MAX;

void markBroken(PQExpBuffer str)
{
    str->data = nullptr;
    str->len = 0;
    str->maxlen = 0;
}

// Formats into the free space; false when the text did not fit and the
// buffer has to grow first.
bool appendVA(PQExpBuffer str, const char* fmt, va_list args)
{
    // With 16 or fewer bytes to spare the formatting attempt is skipped and the buffer grows at
    // once.
    if (str->maxlen > str->len + 16)
    {
        const uint64_t avail = str->maxlen - str->len - 1;
        const int n = vsnprintf(str->data + str->len, avail, fmt, args);
        if (n >= 0 && static_cast<uint64_t>(n) + 1 < avail)
        {
            str->len += n;
            return true;
        }
    }
    if (!enlargePQExpBuffer(str, str->maxlen))
    {
        // A failed attempt may have left cut-off output behind len, so the old end is restored;
        // returning true stops the caller's retry loop and the new text is lost.
        if (str->data)
            str->data[str->len] = '\0';
        return true;
    }
    return false;
}
} // namespace

void initPQExpBuffer(PQExpBuffer str)
{
    str->data = static_cast<char*>(malloc(kInitialSize));
    if (!str->data)
    {
        markBroken(str);
        return;
    }
    str->maxlen = kInitialSize;
    str->len = 0;
    str->data[0] = '\0';
}

void termPQExpBuffer(PQExpBuffer str)
{
    free(str->data);
    markBroken(str);
}

void resetPQExpBuffer(PQExpBuffer str)
{
    if (str && str->data)
    {
        str->len = 0;
        str->data[0] = '\0';
    }
}

int enlargePQExpBuffer(PQExpBuffer str, size_t needed)
{
    // Subtracting instead of adding keeps a huge needed from wrapping around.
    if (needed >= kMaxSize || str->len >= kMaxSize - needed)
        return 0;
    const uint64_t total = needed + str->len + 1;
    if (str->data && total <= str->maxlen)
        return 1;

    // Doubling from 256 with len 200 and needed 400 makes total 601, so newlen goes 512, then
    // 1024. The cap below still covers total, which the first check held to kMaxSize.
    uint64_t newlen = str->maxlen > 0 ? 2 * str->maxlen : 64;
    while (newlen < total)
        newlen *= 2;
    if (newlen > kMaxSize)
        newlen = kMaxSize;

    // On failure realloc leaves the old block valid, so str is not touched until the result is
    // known.
    char* grown = static_cast<char*>(realloc(str->data, newlen));
    if (!grown)
        return 0;
    if (!str->data)
        grown[0] = '\0';
    str->data = grown;
    str->maxlen = newlen;
    return 1;
}

void printfPQExpBuffer(PQExpBuffer str, const char* fmt, ...)
{
    resetPQExpBuffer(str);
    bool done = false;
    // Each attempt needs a fresh va_start, because vsnprintf uses up the argument list.
    while (!done)
    {
        va_list args;
        va_start(args, fmt);
        done = appendVA(str, fmt, args);
        va_end(args);
    }
}

void appendPQExpBuffer(PQExpBuffer str, const char* fmt, ...)
{
    bool done = false;
    while (!done)
    {
        va_list args;
        va_start(args, fmt);
        done = appendVA(str, fmt, args);
        va_end(args);
    }
}

void appendPQExpBufferStr(PQExpBuffer str, const char* data)
{
    appendBinaryPQExpBuffer(str, data, strlen(data));
}

void appendBinaryPQExpBuffer(PQExpBuffer str, const char* data, size_t datalen)
{
    if (!enlargePQExpBuffer(str, datalen))
        return;
    memcpy(str->data + str->len, data, datalen);
    str->len += datalen;
    str->data[str->len] = '\0';
}

void appendPQExpBufferChar(PQExpBuffer str, char ch)
{
    if (!enlargePQExpBuffer(str, 1))
        return;
    str->data[str->len++] = ch;
    str->data[str->len] = '\0';
}
