// The client certificate and its private key, handed to OpenSSL when the
// server asks for them. A problem is left in errorMessage and the handshake
// goes on without a certificate: the server decides whether it needs one.

#include "libpq-int.h"
#include "port.h"

#include <cerrno>
#include <cstdio>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const size_t kHomeSize = 1024;
// Room for the home directory and the longest default file name.
const size_t kPathSize = kHomeSize + 32;

// The configured file, else the given name below the home directory.
void clientFilePath(const char* setting, const char* homedir, const char* name, char* path, size_t size)
{
    if (setting)
        snprintf(path, size, "%s", setting);
    else
        snprintf(path, size, "%s/%s", homedir, name);
}

void setErrnoError(pg_conn* conn, const char* format, const char* path)
{
    char sebuf[256];
    printfPQExpBuffer(&conn->errorMessage, format, path, pqStrerror(errno, sebuf, sizeof(sebuf)));
}

void setLibraryError(pg_conn* conn, const char* format, const char* path)
{
    char* err = SSLerrmessage();
    printfPQExpBuffer(&conn->errorMessage, format, path, err);
    SSLerrfree(err);
}

X509* readCertificate(pg_conn* conn, const char* path)
{
    FILE* f = fopen(path, "r");
    if (!f)
    {
        setErrnoError(conn, "could not open certificate file \"%s\": %s\n", path);
        return nullptr;
    }
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!cert)
        setLibraryError(conn, "could not read certificate file \"%s\": %s\n", path);
    return cert;
}

// A key that others can read, or that belongs to someone else, is refused.
bool keyFileIsPrivate(pg_conn* conn, const char* path, struct stat* st)
{
    if (stat(path, st) != 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "certificate present, but not private key file \"%s\"\n", path);
        return false;
    }
    if (!S_ISREG(st->st_mode) || (st->st_mode & 077) != 0 || st->st_uid != geteuid())
    {
        printfPQExpBuffer(&conn->errorMessage, "private key file \"%s\" has wrong permissions\n", path);
        return false;
    }
    return true;
}

// Opens the key file checked by keyFileIsPrivate, refusing one that was
// swapped in between.
FILE* openCheckedKeyFile(pg_conn* conn, const char* path, const struct stat* checked)
{
    FILE* f = fopen(path, "r");
    if (!f)
    {
        setErrnoError(conn, "could not open private key file \"%s\": %s\n", path);
        return nullptr;
    }
    struct stat opened;
    if (fstat(fileno(f), &opened) != 0 || opened.st_dev != checked->st_dev || opened.st_ino != checked->st_ino)
    {
        printfPQExpBuffer(&conn->errorMessage, "private key file \"%s\" changed during execution\n", path);
        fclose(f);
        return nullptr;
    }
    return f;
}

EVP_PKEY* readPrivateKey(pg_conn* conn, const char* path)
{
    struct stat st;
    if (!keyFileIsPrivate(conn, path, &st))
        return nullptr;
    FILE* f = openCheckedKeyFile(conn, path, &st);
    if (!f)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    fclose(f);
    if (!key)
        setLibraryError(conn, "could not read private key file \"%s\": %s\n", path);
    return key;
}
} // namespace

int pqsecure_client_cert_cb(SSL* ssl, X509** x509, EVP_PKEY** pkey)
{
    pg_conn* conn = static_cast<pg_conn*>(SSL_get_ex_data(ssl, 0));
    char homedir[kHomeSize];
    if (!pqGetHomeDirectory(homedir, sizeof(homedir)))
    {
        printfPQExpBuffer(&conn->errorMessage, "could not get user information\n");
        return 0;
    }

    char path[kPathSize];
    clientFilePath(conn->sslCertFile, homedir, ".kesh/client.crt", path, sizeof(path));
    X509* cert = readCertificate(conn, path);
    if (!cert)
        return 0;

    clientFilePath(conn->sslKeyFile, homedir, ".kesh/client.key", path, sizeof(path));
    EVP_PKEY* key = readPrivateKey(conn, path);
    if (!key)
    {
        X509_free(cert);
        return 0;
    }

    ERR_clear_error();
    if (X509_check_private_key(cert, key) != 1)
    {
        setLibraryError(conn, "certificate does not match private key file \"%s\": %s\n", path);
        X509_free(cert);
        EVP_PKEY_free(key);
        return 0;
    }
    *x509 = cert;
    *pkey = key;
    return 1;
}
