/*
 * Tests the transport below the message layer: reads, writes, polling, shutdown and error texts
 * over TLS. TlsPeer joins a client connection to an OpenSSL server in the same process through a
 * socket pair and completes the handshake in its constructor. A test then acts on one end and
 * checks the bytes or the connection state at the other. The last test needs no connection and
 * works on OpenSSL's error queue alone.
 */
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <string>
#include <thread>

using conntest::PeerConn;

namespace
{
// A self-signed certificate for the test server, made in memory.
struct ServerIdentity
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();

    ServerIdentity()
    {
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("test"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509_set_pubkey(cert, key);
        X509_sign(cert, key, EVP_sha256());
    }
    ~ServerIdentity()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// A connection whose TLS session is open to an in-process server on the
// other end of a socket pair.
struct TlsPeer
{
    PeerConn p;
    ServerIdentity identity;
    SSL_CTX* serverCtx = SSL_CTX_new(TLS_server_method());
    // A client context does not verify the peer unless told to, so the self-signed certificate
    // passes the handshake.
    SSL_CTX* clientCtx = SSL_CTX_new(TLS_client_method());
    SSL* server = nullptr;

    TlsPeer()
    {
        SSL_CTX_use_certificate(serverCtx, identity.cert);
        SSL_CTX_use_PrivateKey(serverCtx, identity.key);
        server = SSL_new(serverCtx);
        // SSL_set_fd does not take over the descriptor: SSL_free leaves the socket open.
        SSL_set_fd(server, p.peer);
        p.conn->ssl = SSL_new(clientCtx);
        SSL_set_fd(p.conn->ssl, p.conn->socket);

        int serverRc = 0;
        // Each side of the handshake waits for the other on a blocking socket, so the two calls
        // cannot run one after the other in a single thread. The join comes before serverRc is
        // read.
        std::thread accept([&] { serverRc = SSL_accept(server); });
        const int clientRc = SSL_connect(p.conn->ssl);
        accept.join();
        EXPECT_EQ(clientRc, 1);
        EXPECT_EQ(serverRc, 1);
    }
    ~TlsPeer()
    {
        SSL_free(server);
        SSL_CTX_free(serverCtx);
        // The client session still refers to this context, but SSL_new took its own reference, so
        // the context lives on until that session is freed.
        SSL_CTX_free(clientCtx);
    }
    void serverWrite(const std::string& text) const
    {
        ASSERT_EQ(SSL_write(server, text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    }
    std::string serverRead(size_t count) const
    {
        std::string got(count, '\0');
        size_t done = 0;
        // SSL_read may return fewer bytes than asked for. On an error or the end of the session
        // the result is cut to what arrived.
        while (done < count)
        {
            const int n = SSL_read(server, &got[done], static_cast<int>(count - done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        got.resize(done);
        return got;
    }
};
} // namespace

TEST(TlsTransport, BytesTravelBothWaysThroughTheSession)
{
    TlsPeer t;
    ASSERT_EQ(pqPutMsgStart('Q', t.p.conn), 0);
    ASSERT_EQ(pqPuts("select 1", t.p.conn), 0);
    ASSERT_EQ(pqPutMsgEnd(t.p.conn), 0);
    ASSERT_EQ(pqFlush(t.p.conn), 0);
    // The 14 bytes are the type, a four-byte length and "select 1" with its NUL. The length 0x0d
    // is 13, since it counts itself and the text (4 + 9) but not the type.
    EXPECT_EQ(t.serverRead(14), std::string("Q\x00\x00\x00\x0dselect 1\x00", 14));

    t.serverWrite("reply");
    ASSERT_EQ(pqReadData(t.p.conn), 1);
    EXPECT_EQ(std::string(t.p.conn->inputBuffer, t.p.conn->inputEnd), "reply");
    // With nothing left to read, a blocking socket would make the next call wait; now it returns
    // 0, which means no data yet and not a closed connection.
    ASSERT_TRUE(pg_set_noblock(t.p.conn->socket));
    EXPECT_EQ(pqReadData(t.p.conn), 0);
}

TEST(TlsTransport, DecryptedBytesPendingCountAsReadable)
{
    TlsPeer t;
    t.serverWrite("abcdef");
    char buf[2];
    ASSERT_EQ(pqsecure_read(t.p.conn, buf, sizeof(buf)), 2);
    // The rest of the record is decrypted but not on the socket any more.
    EXPECT_EQ(pqSocketPoll(t.p.conn->socket, 1, 0, 0), 0);
    // The deadline has already passed, so the call cannot wait for new data. The four bytes left
    // inside the session are what makes it report readable.
    EXPECT_EQ(pqSocketCheck(t.p.conn, 1, 0, time(nullptr) - 1), 1);
    EXPECT_EQ(pqSocketCheck(t.p.conn, 0, 1, time(nullptr) - 1), 1);
}

TEST(TlsTransport, OrderlyShutdownByServerClosesTheConnection)
{
    TlsPeer t;
    t.p.conn->status = CONN_PHASE_OK;
    // This sends the TLS closing alert while the socket stays open, so the client learns of the
    // end from the session itself.
    SSL_shutdown(t.server);
    EXPECT_EQ(pqReadData(t.p.conn), -1);
    EXPECT_EQ(t.p.conn->status, CONN_PHASE_BAD);
    EXPECT_EQ(t.p.conn->socket, -1);
    EXPECT_EQ(t.p.conn->ssl, nullptr);
    EXPECT_EQ(std::string(t.p.conn->errorMessage.data).rfind("server closed the connection unexpectedly", 0), 0u);
}

TEST(TlsTransport, WriteToVanishedServerFailsWithoutSignal)
{
    struct sigaction dfl = {};
    struct sigaction saved;
    dfl.sa_handler = SIG_DFL;
    // The default action of SIGPIPE ends the process, so the test survives only if the write keeps
    // the signal from being delivered.
    sigaction(SIGPIPE, &dfl, &saved);

    TlsPeer t;
    t.p.closePeer();
    const std::string data(100000, 'w');
    ssize_t n = 0;
    errno = 0;
    for (int i = 0; i < 10 && n >= 0; ++i)
        n = pqsecure_write(t.p.conn, data.data(), data.size());
    EXPECT_EQ(n, -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(std::string(t.p.conn->errorMessage.data).rfind("SSL SYSCALL error: ", 0), 0u);

    sigaction(SIGPIPE, &saved, nullptr);
}

TEST(TlsTransport, CloseEndsTheSession)
{
    TlsPeer t;
    // This call returns a reference of its own, which the close below has to release along with
    // the session.
    t.p.conn->peerCertificate = SSL_get1_peer_certificate(t.p.conn->ssl);
    ASSERT_NE(t.p.conn->peerCertificate, nullptr);
    pqsecure_close(t.p.conn);
    EXPECT_EQ(t.p.conn->ssl, nullptr);
    EXPECT_EQ(t.p.conn->peerCertificate, nullptr);
    // A second close finds no session and no certificate and must do no harm.
    pqsecure_close(t.p.conn);
}

TEST(TlsErrors, MessageTextsAndTheirFreeing)
{
    // Reason texts are available once the TLS layer has set OpenSSL up.
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS, nullptr);
    // Errors queued earlier in this thread would otherwise be reported in place of the empty case.
    ERR_clear_error();
    char* none = SSLerrmessage();
    EXPECT_STREQ(none, "No SSL error reported");
    SSLerrfree(none);

    ERR_put_error(ERR_LIB_SSL, 0, SSL_R_WRONG_VERSION_NUMBER, __FILE__, __LINE__);
    char* reason = SSLerrmessage();
    EXPECT_STREQ(reason, "wrong version number");
    SSLerrfree(reason);

    // No reason texts are loaded for this library number, so the message falls back to the numeric
    // code.
    ERR_put_error(ERR_LIB_USER, 0, 4095, __FILE__, __LINE__);
    char* code = SSLerrmessage();
    EXPECT_EQ(std::string(code).rfind("SSL error code ", 0), 0u);
    SSLerrfree(code);
}
