#ifndef KESTOVA_FE_AUTH_HASH_H
#define KESTOVA_FE_AUTH_HASH_H

#include <cstddef>

// Sizes of the password forms with their NUL: "md5" + 32 hex digits and
// "sha512" + 128 hex digits.
const size_t MD5_PASSWD_LEN = 35;
const size_t SHA512_PASSWD_LEN = 134;

// "md5" followed by the hex MD5 of text immediately followed by the salt bytes.
bool EncryptMD5(const char* text, const char* salt, size_t saltLength, char* out);
// "sha512" followed by the hex SHA-512 of text immediately followed by the salt bytes.
bool EncryptSHA512(const char* text, const char* salt, size_t saltLength, char* out);

// The 32 lower-case hex digits of the MD5 of the bytes, and a NUL.
bool md5_hash(const void* bytes, size_t length, char* hex);
void bytesToHex(const unsigned char bytes[16], char* hex);
void bytesToHex64(const unsigned char bytes[64], char* hex);

#endif
