#ifndef KESTOVA_PQEXPBUFFER_H
#define KESTOVA_PQEXPBUFFER_H

#include <cstddef>
#include <cstdint>

// Growable NUL-terminated text buffer. A buffer whose data is NULL is broken
// (allocation failed or terminated); the enlarging operations treat it as empty.
struct PQExpBufferData
{
    char* data;
    uint64_t len;
    uint64_t maxlen;
};

typedef PQExpBufferData* PQExpBuffer;

void initPQExpBuffer(PQExpBuffer str);
void termPQExpBuffer(PQExpBuffer str);
void resetPQExpBuffer(PQExpBuffer str);
int enlargePQExpBuffer(PQExpBuffer str, size_t needed);
void printfPQExpBuffer(PQExpBuffer str, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendPQExpBuffer(PQExpBuffer str, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void appendPQExpBufferStr(PQExpBuffer str, const char* data);
void appendBinaryPQExpBuffer(PQExpBuffer str, const char* data, size_t datalen);
void appendPQExpBufferChar(PQExpBuffer str, char ch);

#endif
