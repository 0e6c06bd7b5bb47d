/*
 * Builds prefixed hex digests and crypt strings from passwords, and supplies the random bytes and
 * the comparison that go with them. The MD5 and SHA-512 forms share digestHex, and the salt
 * generator draws on randomBytes. OpenSSL failures throw, while a refusal by crypt comes back as
 * an empty string.
 */
#include "PasswordForms.h"

#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace testserver {
namespace {

std::string digestHex(const EVP_MD* md, const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr) != 1) throw std::runtime_error("digest failed");
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High nibble first, so the byte 0x4f becomes "4f".
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0xF]);
    }
    return out;
}

}  // namespace

std::string md5Hex(const std::string& data) { return digestHex(EVP_md5(), data); }

std::string sha512Hex(const std::string& data) { return digestHex(EVP_sha512(), data); }

std::string md5Form(const std::string& text, const std::string& salt) { return "md5" + md5Hex(text + salt); }

std::string sha512Form(const std::string& text, const std::string& salt) { return "sha512" + sha512Hex(text + salt); }

std::string cryptForm(const std::string& password, const std::string& salt) {
    // make_unique zeroes the structure, as crypt_r requires before its first use.
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_r(password.c_str(), salt.c_str(), data.get());
    // crypt reports failure as a null pointer or, in some libraries, as a string starting with
    // '*'.
    if (result == nullptr || result[0] == '*') return std::string();
    return result;
}

std::string randomBytes(size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(&out[0]), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random bytes available");
    return out;
}

std::string randomCryptSalt() {
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./";
    std::string raw = randomBytes(2);
    std::string salt;
    // The alphabet has 64 characters and 256 is a multiple of 64, so each is equally likely; the
    // cast keeps the index from being negative.
    for (char c : raw) salt.push_back(alphabet[static_cast<unsigned char>(c) % 64]);
    return salt;
}

bool secretsEqual(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace testserver
