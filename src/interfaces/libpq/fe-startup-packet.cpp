/*
 * Builds the startup packet that opens a session and sends framed messages. The packet is a
 * version word followed by name and value pairs, taken from the connection and then from
 * environment variables. One routine runs twice, first counting bytes and then writing them into a
 * buffer of exactly that size, so the connection and the environment must not change between the
 * two passes.
 */
#include "libpq-int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace
{
// Appends bytes at *length, or only counts them when packet is NULL.
void addBytes(char* packet, int* length, const void* bytes, size_t count)
{
    if (packet)
        memcpy(packet + *length, bytes, count);
    *length += static_cast<int>(count);
}

void addString(char* packet, int* length, const char* text)
{
    addBytes(packet, length, text, strlen(text) + 1);
}

// Most significant byte first, whatever the host's order: 258 becomes 0, 0, 1, 2.
void addInt32(char* packet, int* length, uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    addBytes(packet, length, bytes, 4);
}

// A null or empty value drops the name as well, so the pairs stay complete.
void addParameter(char* packet, int* length, const char* name, const char* value)
{
    if (value && value[0])
    {
        addString(packet, length, name);
        addString(packet, length, value);
    }
}

uint32_t headerVersion(const pg_conn* conn)
{
    const uint32_t requested = conn->requestedProtocolVersion;
    return requested >= PG_PROTOCOL_3_4 && requested <= PG_PROTOCOL_3_6 ? requested : PG_PROTOCOL_3_5;
}
} // namespace

int build_startup_packet(const pg_conn* conn, char* packet, const EnvironmentOptionRow* options)
{
    int length = 0;
    addInt32(packet, &length, headerVersion(conn));
    if (conn->protocolVersion != 0)
    {
        // The value is the raw big-endian version, which may itself hold NUL bytes.
        addString(packet, &length, "protocol_version");
        addInt32(packet, &length, conn->protocolVersion);
        // Ends the four raw bytes with the NUL that addString would have given a text value.
        addBytes(packet, &length, "", 1);
    }
    addParameter(packet, &length, "user", conn->user);
    if (conn->noPassword)
        addParameter(packet, &length, "nopassword", "Y");
    addParameter(packet, &length, "database", conn->dbname);
    addParameter(packet, &length, "options", conn->options);
    addParameter(packet, &length, "client_label", conn->clientLabel);
    addParameter(packet, &length, "client_type", conn->clientTypeName);
    addParameter(packet, &length, "client_version", conn->clientVersion);
    addParameter(packet, &length, "client_os", conn->clientOS);
    addParameter(packet, &length, "client_os_user_name", conn->clientOSUserName);
    char pid[16];
    snprintf(pid, sizeof pid, "%d", static_cast<int>(getpid()));
    addParameter(packet, &length, "client_pid", pid);
    for (const EnvironmentOptionRow* row = options; row && row->parameterName; ++row)
    {
        // The second variable counts only when the first is unset, so a first one set to
        // "default", in any case, omits the parameter whatever the second holds. An empty value is
        // sent here, unlike in addParameter.
        const char* value = getenv(row->firstEnvVar);
        if (!value)
            value = getenv(row->secondEnvVar);
        if (value && strcasecmp(value, "default") != 0)
        {
            addString(packet, &length, row->parameterName);
            addString(packet, &length, value);
        }
    }
    // An empty name marks the end of the pairs.
    addBytes(packet, &length, "", 1);
    return length;
}

// The caller frees the packet. NULL means that memory ran out, although *packetlen is set by then.
char* pqBuildStartupPacket3(pg_conn* conn, int* packetlen, const EnvironmentOptionRow* options)
{
    *packetlen = build_startup_packet(conn, nullptr, options);
    char* packet = static_cast<char*>(malloc(*packetlen));
    if (packet)
        build_startup_packet(conn, packet, options);
    return packet;
}

int pqPacketSend(pg_conn* conn, char packType, const void* buf, size_t bufLen)
{
    if (pqPutMsgStart(packType, conn) || pqPutnchar(buf, bufLen, conn) || pqPutMsgEnd(conn))
        return -1;
    return pqFlush(conn) ? -1 : 0;
}
