/*
 * Drives pqsecure_client_cert_cb directly, with no server, and checks when it hands out a
 * certificate and key and which error text it leaves otherwise. The fixture signs one certificate
 * with a new key, keeps both as PEM text, and ties a client session to a test connection. Each
 * test writes the files it needs below the temporary home, or sets paths on the connection, and
 * then calls callback(). Errors are read back from the connection.
 */
#include "ConnTestSupport.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <string>
#include <sys/stat.h>

// The client-certificate callback with certificate and key files below a
// temporary home.
namespace
{
std::string pem(int (*write)(BIO*, const void*), const void* object)
{
    BIO* bio = BIO_new(BIO_s_mem());
    write(bio, object);
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    // The text is copied here because data points into the BIO's own buffer, which BIO_free
    // releases.
    std::string text(data, static_cast<size_t>(len));
    BIO_free(bio);
    return text;
}

int writeCert(BIO* bio, const void* cert)
{
    return PEM_write_bio_X509(bio, static_cast<X509*>(const_cast<void*>(cert)));
}

int writeKey(BIO* bio, const void* key)
{
    return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(const_cast<void*>(key)), nullptr, nullptr, 0,
                                    nullptr, nullptr);
}

class ClientCertificate : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir((home.home() + "/.kesh").c_str(), 0700), 0);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("client"), -1, -1, 0);
        X509_set_issuer_name(cert, X509_get_subject_name(cert));
        X509_set_pubkey(cert, key);
        // Signing comes after the dates, names and public key are set, since the signature covers
        // them all.
        X509_sign(cert, key, EVP_sha256());
        certText = pem(writeCert, cert);
        keyText = pem(writeKey, key);
        // The callback receives only the session, so slot 0 of its extra data is what leads it to
        // the connection and its error buffer.
        SSL_set_ex_data(ssl, 0, p.conn);
    }
    void TearDown() override
    {
        X509_free(cert);
        EVP_PKEY_free(key);
        SSL_free(ssl);
        SSL_CTX_free(ctx);
    }

    // Runs the callback; on success frees what it handed out.
    int callback()
    {
        X509* gotCert = nullptr;
        EVP_PKEY* gotKey = nullptr;
        const int rc = pqsecure_client_cert_cb(ssl, &gotCert, &gotKey);
        // A return of 1 must go with both objects set; any other return must leave at least one of
        // them null.
        EXPECT_EQ(rc == 1, gotCert != nullptr && gotKey != nullptr);
        // Both free functions accept null, so a refused call needs no branch.
        X509_free(gotCert);
        EVP_PKEY_free(gotKey);
        return rc;
    }

    conntest::CleanEnvironment home;
    conntest::PeerConn p;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // Members are initialised in the order of declaration, so ctx must stay above ssl.
    SSL* ssl = SSL_new(ctx);
    std::string certText;
    std::string keyText;
};

TEST_F(ClientCertificate, DefaultFilesWithAPrivateKeyAreHandedOut)
{
    home.writeFile(".kesh/client.crt", certText);
    home.writeFile(".kesh/client.key", keyText, 0600);
    EXPECT_EQ(callback(), 1) << p.error();
}

TEST_F(ClientCertificate, KeyFileProblemsKeepTheCertificateBack)
{
    home.writeFile(".kesh/client.crt", certText);
    const std::string keyPath = home.home() + "/.kesh/client.key";
    EXPECT_EQ(callback(), 0);
    EXPECT_EQ(p.error(), "certificate present, but not private key file \"" + keyPath + "\"\n");

    // Each mode gives group or others some access: 0640 lets the group read, 0604 lets others
    // read. The 0600 file of the first test passes.
    for (mode_t mode : {0640, 0604, 0660})
    {
        home.writeFile(".kesh/client.key", keyText, mode);
        EXPECT_EQ(callback(), 0) << std::oct << mode;
        EXPECT_EQ(p.error(), "private key file \"" + keyPath + "\" has wrong permissions\n") << std::oct << mode;
    }

    EVP_PKEY* otherKey = EVP_EC_gen("P-256");
    home.writeFile(".kesh/client.key", pem(writeKey, otherKey), 0600);
    EVP_PKEY_free(otherKey);
    EXPECT_EQ(callback(), 0);
    EXPECT_EQ(p.error().rfind("certificate does not match private key file \"" + keyPath + "\": ", 0), 0u)
        << p.error();
}

TEST_F(ClientCertificate, ConfiguredPathsReplaceTheDefaults)
{
    const std::string certPath = home.writeFile("mine.crt", certText);
    const std::string keyPath = home.writeFile("mine.key", keyText, 0600);
    p.conn->sslCertFile = strdup(certPath.c_str());
    p.conn->sslKeyFile = strdup(keyPath.c_str());
    EXPECT_EQ(callback(), 1) << p.error();

    // An empty setting is a path of its own, not the default.
    free(p.conn->sslCertFile);
    p.conn->sslCertFile = strdup("");
    EXPECT_EQ(callback(), 0);
    EXPECT_EQ(p.error(), "could not open certificate file \"\": No such file or directory\n");

    free(p.conn->sslCertFile);
    // This file exists and is valid PEM but holds a private key, so opening succeeds and reading a
    // certificate fails.
    p.conn->sslCertFile = strdup(keyPath.c_str());
    EXPECT_EQ(callback(), 0);
    EXPECT_EQ(p.error().rfind("could not read certificate file \"" + keyPath + "\": ", 0), 0u) << p.error();
}
} // namespace
