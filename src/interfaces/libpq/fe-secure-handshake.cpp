// Setting up a connection's TLS session and the handshake, one step per call
// of the connection state machine.

#include "libpq-int.h"
#include "port.h"

#include <cerrno>
#include <cstdio>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <sys/stat.h>

namespace
{
const char kRootCertName[] = ".kesh/root.crt";

bool verifyModeRequested(const pg_conn* conn)
{
    return conn->sslmode && conn->sslmode[0] == 'v';
}

void setLibraryError(pg_conn* conn, const char* format)
{
    char* err = SSLerrmessage();
    printfPQExpBuffer(&conn->errorMessage, format, err);
    SSLerrfree(err);
}

// Loads the root certificates and turns on peer verification when the root
// file exists; without one, only the verifying modes fail. 0 or -1.
int loadRootCertificates(pg_conn* conn, SSL_CTX* ctx)
{
    char path[1024 + sizeof(kRootCertName) + 1];
    bool havePath = conn->sslCaFile && conn->sslCaFile[0];
    if (havePath)
    {
        snprintf(path, sizeof(path), "%s", conn->sslCaFile);
    }
    else
    {
        char homedir[1024];
        havePath = pqGetHomeDirectory(homedir, sizeof(homedir));
        if (havePath)
            snprintf(path, sizeof(path), "%s/%s", homedir, kRootCertName);
    }

    struct stat buf;
    if (!havePath || stat(path, &buf) != 0)
    {
        if (!verifyModeRequested(conn))
            return 0;
        if (havePath)
            printfPQExpBuffer(&conn->errorMessage,
                              "SSL authentication fails: No %s file found at %s. This is not allowed in \"%s\" mode\n",
                              kRootCertName, path, conn->sslmode);
        else
            printfPQExpBuffer(&conn->errorMessage,
                              "SSL authentication fails: default path for %s is not accessable.\n", kRootCertName);
        return -1;
    }

    if (SSL_CTX_load_verify_locations(ctx, path, nullptr) != 1)
    {
        char* err = SSLerrmessage();
        printfPQExpBuffer(&conn->errorMessage, "could not read root certificate file \"%s\": %s\n", path, err);
        SSLerrfree(err);
        return -1;
    }
    // OpenSSL's own chain check against the roots decides.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return 0;
}

// The session takes its own reference to the context.
int openSession(pg_conn* conn, SSL_CTX* ctx)
{
    conn->ssl = SSL_new(ctx);
    if (!conn->ssl || SSL_set_ex_data(conn->ssl, 0, conn) != 1 || SSL_set_fd(conn->ssl, conn->socket) != 1)
    {
        setLibraryError(conn, "could not establish SSL connection: %s\n");
        pqsecure_close(conn);
        return -1;
    }
    return 0;
}

int initialize_SSL(pg_conn* conn)
{
    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
    {
        setLibraryError(conn, "could not create SSL context: %s\n");
        return -1;
    }
    int rc = loadRootCertificates(conn, ctx);
    if (rc == 0)
    {
        SSL_CTX_set_client_cert_cb(ctx, pqsecure_client_cert_cb);
        rc = openSession(conn, ctx);
    }
    SSL_CTX_free(ctx);
    return rc;
}

// Remembers the server's certificate and its names; false (with the reason
// set) when there is none.
bool keepPeerCertificate(pg_conn* conn)
{
    conn->peerCertificate = SSL_get1_peer_certificate(conn->ssl);
    if (!conn->peerCertificate)
    {
        setLibraryError(conn, "certificate could not be obtained: %s\n");
        return false;
    }
    X509_NAME* subject = X509_get_subject_name(conn->peerCertificate);
    X509_NAME_oneline(subject, conn->peerDistinguishedName, sizeof(conn->peerDistinguishedName));
    conn->peerDistinguishedName[sizeof(conn->peerDistinguishedName) - 1] = '\0';
    conn->peerCommonName[0] = '\0';
    X509_NAME_get_text_by_NID(subject, NID_commonName, conn->peerCommonName, sizeof(conn->peerCommonName) - 1);
    conn->peerCommonName[sizeof(conn->peerCommonName) - 1] = '\0';
    return true;
}

// Sets the reason for a handshake step that did not succeed and did not ask
// to wait.
void describeHandshakeFailure(pg_conn* conn, int err, int r)
{
    switch (err)
    {
    case SSL_ERROR_SSL:
        // A callback may already have put a more precise reason there.
        if (conn->errorMessage.len == 0)
            setLibraryError(conn, "SSL error: %s\n");
        break;
    case SSL_ERROR_SYSCALL:
        if (r == -1)
        {
            char sebuf[256];
            printfPQExpBuffer(&conn->errorMessage, "SSL SYSCALL error: %s\n", pqStrerror(errno, sebuf, sizeof(sebuf)));
        }
        else
        {
            printfPQExpBuffer(&conn->errorMessage, "SSL SYSCALL error: EOF detected\n");
        }
        break;
    default:
        printfPQExpBuffer(&conn->errorMessage, "unrecognized SSL error code: %d\n", err);
        break;
    }
}

PollingStatus open_client_SSL(pg_conn* conn)
{
    ERR_clear_error();
    const int r = SSL_connect(conn->ssl);
    if (r > 0)
    {
        if (keepPeerCertificate(conn) && verify_peer_name_matches_certificate(conn))
            return POLLING_OK;
        pqsecure_close(conn);
        return POLLING_FAILED;
    }

    const int err = SSL_get_error(conn->ssl, r);
    if (err == SSL_ERROR_WANT_READ)
        return POLLING_READING;
    if (err == SSL_ERROR_WANT_WRITE)
        return POLLING_WRITING;
    describeHandshakeFailure(conn, err, r);
    pqsecure_close(conn);
    return POLLING_FAILED;
}
} // namespace

int pqsecure_initialize(pg_conn* conn)
{
    return initialize_SSL(conn);
}

PollingStatus pqsecure_open_client(pg_conn* conn)
{
    resetPQExpBuffer(&conn->errorMessage);
    return open_client_SSL(conn);
}
