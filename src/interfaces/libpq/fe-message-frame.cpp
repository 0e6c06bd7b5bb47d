// The frame of each server message: the one place where a length from the
// server is checked, against the bounds of its message type in the phase the
// connection is in, before it is used for anything.

#include "Bulkload/ByteBuffer.h"
#include "libpq-int.h"

#include <arpa/inet.h>
#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
struct LengthBounds
{
    int min;
    int max;
};

// Lengths count the length word itself; a message of the query phase that is
// not listed below has a short body.
const int kLengthWord = 4;
const int kMaxShortMessage = 30000;
// Descriptions, errors, notices, notifications, command descriptions and file lists.
const int kMaxTextMessage = 16 * 1024 * 1024;
// A write-file message carries at most one load buffer and the file's name.
const int kMaxWriteFileMessage = static_cast<int>(Protocol::ByteBuffer::kStandardMaxCapacity) + 65536;
// Rows and copy data may be as long as the buffer's index allows.
const int kMaxRowMessage = INT_MAX - 1;

const int kMinAuthMessage = 8;
const int kMaxAuthRequest = 2000;
const int kMaxAuthError = 30000;
// Port and host, the host at least its NUL.
const int kMinRedirect = kLengthWord + 4 + 1;
const int kMaxRedirect = kLengthWord + 4 + LB_MAX_TARGET_HOST_BYTES;

LengthBounds loginBounds(char type)
{
    switch (type)
    {
    case 'R':
        return {kMinAuthMessage, kMaxAuthRequest};
    case 'E':
        return {kMinAuthMessage, kMaxAuthError};
    default:
        return {kLengthWord, kMaxShortMessage};
    }
}

// Between the accepted login and ready-for-query only the session's set-up may
// come, each message as short as the login's; no other type is framed at all.
LengthBounds sessionSetUpBounds(char type)
{
    switch (type)
    {
    case 'S':
    case 'K':
    case 'N':
    case 'E':
    case 'Z':
        return loginBounds(type);
    default:
        return {kLengthWord, kLengthWord - 1};
    }
}

LengthBounds queryBounds(char type)
{
    switch (type)
    {
    case 'D':
    case 'd':
        return {kLengthWord, kMaxRowMessage};
    case 'O':
        return {kLengthWord, kMaxWriteFileMessage};
    case 'T':
    case 't':
    case 'E':
    case 'N':
    case 'A':
    case 'm':
    case 'F':
    case 'V':
        return {kLengthWord, kMaxTextMessage};
    default:
        return {kLengthWord, kMaxShortMessage};
    }
}

LengthBounds boundsFor(const pg_conn* conn, char type)
{
    switch (conn->status)
    {
    case CONN_PHASE_LB_NEGOTIATION:
        return {kMinRedirect, kMaxRedirect};
    case CONN_PHASE_STARTUP_SENT:
        return loginBounds(type);
    case CONN_PHASE_AUTHENTICATED:
        return sessionSetUpBounds(type);
    default:
        return queryBounds(type);
    }
}
} // namespace

// Reads the type and the length in place, as pqGetc and pqGetInt would: every message passes here.
FrameStatus pqGetMessageFrame(pg_conn* conn, MessageFrame* frame)
{
    const int start = conn->inputStart;
    const int available = conn->inputEnd - start;
    conn->inputCursor = start;
    if (available < 1)
    {
        return FRAME_EMPTY;
    }
    frame->type = conn->inputBuffer[start];
    conn->inputCursor = start + 1;
    if (available < 1 + kLengthWord)
    {
        return FRAME_INCOMPLETE;
    }
    uint32_t length;
    std::memcpy(&length, conn->inputBuffer + start + 1, sizeof length);
    frame->length = static_cast<int>(ntohl(length));
    conn->inputCursor = start + 1 + kLengthWord;
    const LengthBounds bounds = boundsFor(conn, frame->type);
    if (frame->length < bounds.min || frame->length > bounds.max)
    {
        return FRAME_BAD_LENGTH;
    }
    const int64_t end = static_cast<int64_t>(conn->inputStart) + 1 + frame->length;
    if (end > conn->inputEnd)
    {
        return FRAME_INCOMPLETE;
    }
    frame->end = static_cast<int>(end);
    return FRAME_COMPLETE;
}
