// Setters that adjust a created connection before it logs in.

#include "libpq-int.h"

#include <cstdio>
#include <cstring>

namespace
{
const size_t kMaxClientTextLength = 255;
const int kMinResultBufferLimit = 131072;
const uint64_t kResultBufferSlack = 65536;
// The major version sits in the upper 16 bits and the minor in the lower 16, so 3.5 is 196613.
const uint32_t kDefaultProtocolVersion = 3 * 65536 + 5;

// The pointer to member lets one helper serve the string setters for different fields. A null
// connection or value leaves the field as it was, so passing null to a setter does not clear an
// earlier setting.
void setString(pg_conn* conn, char* pg_conn::*field, const char* value, size_t maxLength = SIZE_MAX)
{
    if (conn && value)
        pqReplaceString(&(conn->*field), value, maxLength);
}

// 3.4 to 3.6 are offered as asked; anything else falls back to 3.5.
uint32_t protocolVersionFromString(const char* text)
{
    int major = 0;
    int minor = 0;
    // Both numbers must match, so "3" alone falls back, while text after the second number is
    // ignored: "3.6.2" gives 3 * 65536 + 6 = 196614.
    if (sscanf(text, "%d.%d", &major, &minor) == 2 && major == 3 && minor >= 4 && minor <= 6)
        return static_cast<uint32_t>(major * 65536 + minor);
    return kDefaultProtocolVersion;
}
} // namespace

// The comparison is exact and case-sensitive, and family must not be null; both callers check that
// first. Unknown text gives 0, the same as no preference.
int addressFamilyPreferenceFromString(const char* family)
{
    if (strcmp(family, "ipv4") == 0)
        return 1;
    if (strcmp(family, "ipv6") == 0)
        return 2;
    return 0;
}

uint64_t pqResultBufferThreshold(const pg_conn* conn)
{
    // The limit is widened before the addition, so one near INT_MAX cannot overflow. A limit of 0
    // yields 65536 here, not "unlimited".
    return static_cast<uint64_t>(conn->resultBufferLimit) + kResultBufferSlack;
}

void PQsetClientTypeName(pg_conn* conn, const char* name)
{
    setString(conn, &pg_conn::clientTypeName, name, kMaxClientTextLength);
}

void PQsetClientVersion(pg_conn* conn, const char* version)
{
    setString(conn, &pg_conn::clientVersion, version, kMaxClientTextLength);
}

int PQsetSessionLabel(pg_conn* conn, const char* label)
{
    if (!conn || !label)
        return 0;
    setString(conn, &pg_conn::clientLabel, label, kMaxClientTextLength);
    return 1;
}

void PQsetClientType(pg_conn* conn, int clientType)
{
    if (conn)
        conn->clientType = clientType;
}

// 0 stays 0, 1000 and -1 both become 131072, and 200000 is kept.
void PQsetClientResultBufferLimit(pg_conn* conn, int limit)
{
    if (!conn)
        return;
    // 0 means no limit; anything else is at least the minimum.
    conn->resultBufferLimit = limit != 0 && limit < kMinResultBufferLimit ? kMinResultBufferLimit : limit;
}

// The text is stored as given; pqCheckSslmode is what compares it with the accepted modes.
void PQsetSslmode(pg_conn* conn, const char* sslmode)
{
    setString(conn, &pg_conn::sslmode, sslmode);
}

void PQsetSslClientCaFile(pg_conn* conn, const char* path)
{
    setString(conn, &pg_conn::sslCaFile, path);
}

void PQsetSslClientCertFile(pg_conn* conn, const char* path)
{
    setString(conn, &pg_conn::sslCertFile, path);
}

void PQsetSslClientKeyFile(pg_conn* conn, const char* path)
{
    setString(conn, &pg_conn::sslKeyFile, path);
}

void PQsetKerberosServiceName(pg_conn* conn, const char* name)
{
    setString(conn, &pg_conn::krbsrvname, name);
}

void PQsetKerberosHostName(pg_conn* conn, const char* name)
{
    setString(conn, &pg_conn::krbhostname, name);
}

void PQsetProtocolVersion(pg_conn* conn, const char* version)
{
    if (conn && version)
        conn->requestedProtocolVersion = protocolVersionFromString(version);
}

void PQsetPreferredAddressFamily(pg_conn* conn, const char* family)
{
    if (conn && family)
        conn->addressFamilyPreference = addressFamilyPreferenceFromString(family);
}

void PQsetConnectionLoadBalancing(pg_conn* conn, int enabled)
{
    if (conn)
        conn->loadBalancing = enabled;
}

void PQsetCopyLocalDisabled(pg_conn* conn, int disabled)
{
    if (conn)
        conn->copyLocalDisabled = disabled != 0;
}

// Zero or a negative number leaves the earlier timeout in place. The number is turned into text
// because connect_timeout is a string field, also filled from the connection options.
void PQsetConnectTimeout(pg_conn* conn, int seconds)
{
    if (conn == NULL || seconds <= 0)
        return;
    char text[16];
    snprintf(text, sizeof text, "%d", seconds);
    setString(conn, &pg_conn::connect_timeout, text);
}

// Unlike PQsetConnectTimeout, zero or a negative number is stored, as 0, and so replaces an
// earlier timeout.
void PQsetWaitTimeout(pg_conn* conn, int seconds)
{
    if (conn)
        conn->waitTimeout = seconds > 0 ? seconds : 0;
}

// Reading the flag also clears it, so a second call returns 0 until the flag is set again.
int PQtakeWaitExpired(pg_conn* conn)
{
    if (conn == NULL)
        return 0;
    const int expired = conn->waitExpired;
    conn->waitExpired = 0;
    return expired;
}

// A null proc changes nothing and just reports the current receiver. The argument is replaced only
// together with the receiver, so the two stay a pair.
NoticeReceiverCallback PQsetNoticeReceiver(pg_conn* conn, NoticeReceiverCallback proc, void* arg)
{
    if (!conn)
        return nullptr;
    const NoticeReceiverCallback previous = conn->noticeHooks.noticeReceiver;
    if (proc)
    {
        conn->noticeHooks.noticeReceiver = proc;
        conn->noticeHooks.noticeReceiverArg = arg;
    }
    return previous;
}
