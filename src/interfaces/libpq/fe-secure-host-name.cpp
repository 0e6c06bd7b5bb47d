// Checks the server certificate's names against the host the connection was
// asked for (sslmode verify-full).

#include "libpq-int.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <openssl/x509v3.h>

namespace
{
// Decides whether the server's certificate was issued for the host the connection asked for. The
// host is first classed as a DNS name or an IP address, then compared with the certificate's
// alternative names, and with its common name only if no DNS or address entry was seen there. A
// NameSearch carries the count, the verdict and the first name's text through these steps to the
// final message. The peer certificate must already be stored in the connection.
enum HostKind
{
    HOST_DNS,
    HOST_IPV4,
    HOST_IPV6
};

struct HostAddress
{
    HostKind kind;
    unsigned char bytes[16];
};

HostAddress classifyHost(const char* host)
{
    // Anything that parses as neither address form stays a DNS name. For an address, bytes holds
    // it in network order, 4 or 16 bytes long, the form a certificate uses.
    HostAddress addr = {HOST_DNS, {}};
    if (inet_pton(AF_INET, host, addr.bytes) == 1)
        addr.kind = HOST_IPV4;
    else if (inet_pton(AF_INET6, host, addr.bytes) == 1)
        addr.kind = HOST_IPV6;
    return addr;
}

// 1 match, 0 no match, -1 error (reason set). The name's text is handed back
// in *kept when the caller has none yet; the caller frees it.
int matchCertificateName(pg_conn* conn, const char* host, const ASN1_STRING* name, char** kept)
{
    if (!name)
    {
        printfPQExpBuffer(&conn->errorMessage, "SSL certificate's name entry is missing\n");
        return -1;
    }
    const int len = ASN1_STRING_length(name);
    char* text = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
    if (!text)
    {
        printfPQExpBuffer(&conn->errorMessage, "out of memory\n");
        return -1;
    }
    memcpy(text, ASN1_STRING_get0_data(name), static_cast<size_t>(len));
    text[len] = '\0';

    int result;
    // The comparisons below stop at the first null byte, so a name with one inside would be judged
    // by its front part alone.
    if (strlen(text) != static_cast<size_t>(len))
    {
        printfPQExpBuffer(&conn->errorMessage, "SSL certificate's name contains embedded null\n");
        result = -1;
    }
    else
    {
        // The conditional covers the whole "or": an exact match or a wildcard match gives 1.
        result = pg_strcasecmp(text, host) == 0 || wildcard_certificate_match(text, host) ? 1 : 0;
    }
    // Only the first text is kept, for the mismatch message; it is a copy and so outlives the
    // certificate's name list.
    if (*kept)
        free(text);
    else
        *kept = text;
    return result;
}

// 1 match, 0 no match, -1 an address of a length that is neither IPv4 nor IPv6.
int matchCertificateAddress(const HostAddress& host, const ASN1_OCTET_STRING* ip)
{
    const int len = ASN1_STRING_length(ip);
    if (len != 4 && len != 16)
        return -1;
    if ((len == 4 && host.kind != HOST_IPV4) || (len == 16 && host.kind != HOST_IPV6))
        return 0;
    return memcmp(ASN1_STRING_get0_data(ip), host.bytes, static_cast<size_t>(len)) == 0 ? 1 : 0;
}

struct NameSearch
{
    int namesSeen = 0;
    int result = 0;  // 1 match, 0 none yet, -1 error
    char* firstName = nullptr;
};

void searchAlternativeNames(pg_conn* conn, const char* host, const HostAddress& addr, NameSearch* search)
{
    GENERAL_NAMES* names =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(conn->peerCertificate, NID_subject_alt_name, nullptr, nullptr));
    if (!names)
        return;
    const int count = sk_GENERAL_NAME_num(names);
    for (int i = 0; i < count && search->result == 0; i++)
    {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, i);
        if (name->type == GEN_DNS)
        {
            // Counted even when the host is an address and the name is not compared, which also
            // rules out the common name fallback.
            search->namesSeen++;
            if (addr.kind == HOST_DNS)
                search->result = matchCertificateName(conn, host, name->d.dNSName, &search->firstName);
        }
        else if (name->type == GEN_IPADD)
        {
            search->namesSeen++;
            search->result = matchCertificateAddress(addr, name->d.iPAddress);
        }
    }
    GENERAL_NAMES_free(names);
}

void searchCommonName(pg_conn* conn, const char* host, NameSearch* search)
{
    X509_NAME* subject = X509_get_subject_name(conn->peerCertificate);
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0)
        return;
    search->namesSeen++;
    const ASN1_STRING* cn = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    search->result = matchCertificateName(conn, host, cn, &search->firstName);
}

void setMismatchMessage(pg_conn* conn, const char* host, const NameSearch& search)
{
    const char* shown = search.firstName ? search.firstName : "";
    // The count includes the name shown, so three names seen read as "and 2 other".
    if (search.namesSeen > 1)
        printfPQExpBuffer(&conn->errorMessage,
                          "server certificate for \"%s\" (and %d other name) does not match host name \"%s\"\n",
                          shown, search.namesSeen - 1, host);
    else if (search.namesSeen == 1)
        printfPQExpBuffer(&conn->errorMessage, "server certificate for \"%s\" does not match host name \"%s\"\n",
                          shown, host);
    else
        printfPQExpBuffer(&conn->errorMessage, "could not get server's host name from server certificate\n");
}
} // namespace

bool wildcard_certificate_match(const char* pattern, const char* host)
{
    const size_t patternLen = strlen(pattern);
    const size_t hostLen = strlen(host);
    // A host at least as long as the pattern leaves one character or more for the star;
    // ".example.com" fails against "*.example.com".
    if (patternLen <= 2 || pattern[0] != '*' || pattern[1] != '.' || hostLen < patternLen)
        return false;
    const size_t tailStart = hostLen - (patternLen - 1);
    if (pg_strcasecmp(pattern + 1, host + tailStart) != 0)
        return false;
    // The star stands for exactly one label.
    return strchr(host, '.') == host + tailStart;
}

bool verify_peer_name_matches_certificate(pg_conn* conn)
{
    // Other modes, verify-ca among them, pass without a name check.
    if (!conn->sslmode || strcmp(conn->sslmode, "verify-full") != 0)
        return true;
    const char* host = conn->certificateHost;
    if (!host || !host[0])
    {
        printfPQExpBuffer(&conn->errorMessage, "host name must be specified for a verified SSL connection\n");
        return false;
    }

    const HostAddress addr = classifyHost(host);
    NameSearch search;
    searchAlternativeNames(conn, host, addr, &search);
    if (search.namesSeen == 0)
        searchCommonName(conn, host, &search);
    // Skipped for -1, so that a reason set by matchCertificateName is not overwritten.
    if (search.result == 0)
        setMismatchMessage(conn, host, search);
    free(search.firstName);
    return search.result == 1;
}
