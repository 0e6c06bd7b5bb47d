/*
 * Checks verify_peer_name_matches_certificate without a handshake: a certificate built in memory
 * is placed on a test connection together with the sslmode and the expected host. A table covers
 * names, wildcards and addresses, with the exact error text for each mismatch. Separate tests
 * cover the modes, a missing host and a name with a NUL inside.
 */
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509v3.h>
#include <string>

// The host-name check of verify-full against certificates made in memory.
namespace
{
// A self-signed certificate with the given common name (none when empty) and
// subject alternative names in OpenSSL's "DNS:x,IP:y" form (none when empty).
X509* makeCertificate(const std::string& commonName, const std::string& altNames)
{
    // One key serves all certificates of the run and is kept until the process ends.
    // X509_set_pubkey takes its own reference, so freeing a certificate leaves the key intact.
    static EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_NAME* name = X509_get_subject_name(cert);
    // An empty argument adds no entry at all, which differs from a common name that is present but
    // empty.
    if (!commonName.empty())
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_set_pubkey(cert, key);
    if (!altNames.empty())
    {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, altNames.c_str());
        X509_add_ext(cert, ext, -1);
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert, key, EVP_sha256());
    return cert;
}

struct HostCase
{
    const char* host;
    const char* commonName;
    const char* altNames;
    bool matches;
    const char* message;  // expected text when it does not match
};

TEST(TlsHostName, VerifyFullMatchesNamesAndAddresses)
{
    // A wildcard stands for exactly one leftmost label: "*.b.com" covers a.b.com, but neither
    // b.com nor x.a.b.com. The message quotes the first DNS name and counts the rest, so three
    // names give "and 2 other name". For an address host the quoted name stays empty, and two IP
    // entries give "and 1 other name". An IPv4 address does not match its IPv6-mapped form, whose
    // entry is 16 bytes long instead of 4.
    const HostCase cases[] = {
        {"db.example.com", "", "DNS:db.example.com", true, ""},
        {"DB.Example.COM", "", "DNS:db.example.com", true, ""},
        {"a.b.com", "", "DNS:*.b.com", true, ""},
        {"b.com", "", "DNS:*.b.com", false, "server certificate for \"*.b.com\" does not match host name \"b.com\"\n"},
        {"x.a.b.com", "", "DNS:*.b.com", false,
         "server certificate for \"*.b.com\" does not match host name \"x.a.b.com\"\n"},
        {"a.b.com", "", "DNS:*.com", false, "server certificate for \"*.com\" does not match host name \"a.b.com\"\n"},
        {"a.b.com", "", "DNS:x.*.com", false,
         "server certificate for \"x.*.com\" does not match host name \"a.b.com\"\n"},
        {"c.example", "", "DNS:a.example,DNS:b.example,DNS:d.example", false,
         "server certificate for \"a.example\" (and 2 other name) does not match host name \"c.example\"\n"},
        // The common name counts only when there are no alternative names.
        {"db.example.com", "db.example.com", "DNS:other.example.com", false,
         "server certificate for \"other.example.com\" does not match host name \"db.example.com\"\n"},
        {"db.example.com", "db.example.com", "", true, ""},
        {"a.b.com", "*.b.com", "", true, ""},
        {"db.example.com", "", "", false, "could not get server's host name from server certificate\n"},
        // Address literals compare against IP entries and skip DNS entries.
        {"10.0.0.1", "", "DNS:10.0.0.1,IP:10.0.0.1", true, ""},
        {"10.0.0.1", "", "DNS:10.0.0.1", false, "server certificate for \"\" does not match host name \"10.0.0.1\"\n"},
        {"10.0.0.2", "", "IP:10.0.0.1", false, "server certificate for \"\" does not match host name \"10.0.0.2\"\n"},
        {"10.0.0.1", "10.0.0.1", "", true, ""},
        {"::1", "", "IP:::1", true, ""},
        {"::2", "", "IP:::1,IP:10.0.0.1", false,
         "server certificate for \"\" (and 1 other name) does not match host name \"::2\"\n"},
        {"10.0.0.1", "", "IP:::ffff:10.0.0.1", false,
         "server certificate for \"\" does not match host name \"10.0.0.1\"\n"},
    };
    for (const HostCase& c : cases)
    {
        const std::string label = std::string(c.host) + " vs CN=" + c.commonName + " " + c.altNames;
        // A new connection for each case keeps the error text of one case out of the next
        // comparison.
        conntest::PeerConn p;
        p.conn->sslmode = strdup("verify-full");
        p.conn->certificateHost = strdup(c.host);
        p.conn->peerCertificate = makeCertificate(c.commonName, c.altNames);
        EXPECT_EQ(verify_peer_name_matches_certificate(p.conn), c.matches) << label;
        if (!c.matches)
        {
                EXPECT_EQ(p.error(), c.message) << label;
        }
    }
}

TEST(TlsHostName, OnlyVerifyFullChecksAndItNeedsAHost)
{
    conntest::PeerConn p;
    // This name differs from the host set below, so success under verify-ca shows that the names
    // are not compared.
    p.conn->peerCertificate = makeCertificate("other.example", "");
    p.conn->certificateHost = strdup("db.example.com");
    p.conn->sslmode = strdup("verify-ca");
    EXPECT_TRUE(verify_peer_name_matches_certificate(p.conn));

    free(p.conn->sslmode);
    p.conn->sslmode = strdup("verify-full");
    free(p.conn->certificateHost);
    p.conn->certificateHost = strdup("");
    EXPECT_FALSE(verify_peer_name_matches_certificate(p.conn));
    EXPECT_EQ(p.error(), "host name must be specified for a verified SSL connection\n");
}

TEST(TlsHostName, EmbeddedNulInTheNameIsAnError)
{
    conntest::PeerConn p;
    p.conn->sslmode = strdup("verify-full");
    p.conn->certificateHost = strdup("db.example.com");
    X509* cert = makeCertificate("", "");
    // The length is given because the name holds a NUL: 14 characters, the NUL and 5 more make 20.
    // With -1 the name would end at the NUL and equal the expected host. The subject changes after
    // signing, which does not matter here because the certificate goes straight to the name check.
    X509_NAME_add_entry_by_NID(X509_get_subject_name(cert), NID_commonName, V_ASN1_UTF8STRING,
                               reinterpret_cast<const unsigned char*>("db.example.com\0.evil"), 20, -1, 0);
    p.conn->peerCertificate = cert;
    EXPECT_FALSE(verify_peer_name_matches_certificate(p.conn));
    EXPECT_EQ(p.error(), "SSL certificate's name contains embedded null\n");
}
} // namespace
