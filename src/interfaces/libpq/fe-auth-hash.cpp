/*
 * Builds the hex password forms for hashed logins with OpenSSL digests. The two Encrypt functions
 * share one path that hashes text plus salt and writes a prefix and the hex digits; md5_hash
 * digests plain bytes. A false return means that no digest was made and the output was left
 * unwritten.
 */
#include "fe-auth-hash.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Writes 2 * count + 1 characters, the high half of each byte first: 0x3f becomes "3f".
void toHex(const unsigned char* bytes, size_t count, char* hex)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i)
    {
        hex[2 * i] = digits[bytes[i] >> 4];
        hex[2 * i + 1] = digits[bytes[i] & 0x0f];
    }
    hex[2 * count] = '\0';
}

// Digest of text followed by salt; false when the digest cannot be made.
bool digestWithSalt(const EVP_MD* type, const char* text, const char* salt, size_t saltLength,
                    unsigned char* digest)
{
    const size_t textLength = strlen(text);
    // The extra byte keeps the size above zero, as malloc(0) may return NULL and would look like a
    // failure.
    unsigned char* input = static_cast<unsigned char*>(malloc(textLength + saltLength + 1));
    if (!input)
        return false;
    memcpy(input, text, textLength);
    if (saltLength > 0)
        memcpy(input + textLength, salt, saltLength);
    const bool ok = EVP_Digest(input, textLength + saltLength, digest, nullptr, type, nullptr) == 1;
    // Wipes the copy of the password before its memory is given back; a plain memset here could be
    // optimised away.
    explicit_bzero(input, textLength + saltLength);
    free(input);
    return ok;
}

// The prefix and the hex digits of the digest of text followed by salt. The
// raw digest does not outlive the call: a stage-one digest works as the password.
bool encryptWithSalt(const EVP_MD* type, const char* prefix, const char* text, const char* salt, size_t saltLength,
                     char* out)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    const bool ok = digestWithSalt(type, text, salt, saltLength, digest);
    if (ok)
    {
        const size_t prefixLength = strlen(prefix);
        memcpy(out, prefix, prefixLength);
        // The digest size follows from the type, 16 bytes for MD5 and 64 for SHA-512, and toHex
        // adds the closing NUL.
        toHex(digest, static_cast<size_t>(EVP_MD_get_size(type)), out + prefixLength);
    }
    explicit_bzero(digest, sizeof digest);
    return ok;
}
} // namespace

// Writes 33 characters including the NUL.
void bytesToHex(const unsigned char bytes[16], char* hex)
{
    toHex(bytes, 16, hex);
}

void bytesToHex64(const unsigned char bytes[64], char* hex)
{
    toHex(bytes, 64, hex);
}

bool md5_hash(const void* bytes, size_t length, char* hex)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    if (EVP_Digest(bytes, length, digest, nullptr, EVP_md5(), nullptr) != 1)
        return false;
    bytesToHex(digest, hex);
    return true;
}

bool EncryptMD5(const char* text, const char* salt, size_t saltLength, char* out)
{
    return encryptWithSalt(EVP_md5(), "md5", text, salt, saltLength, out);
}

bool EncryptSHA512(const char* text, const char* salt, size_t saltLength, char* out)
{
    return encryptWithSalt(EVP_sha512(), "sha512", text, salt, saltLength, out);
}
