#pragma once

#include <string>

namespace testserver {

// The hashed password forms both ends of a login compute.
std::string md5Hex(const std::string& data);
std::string sha512Hex(const std::string& data);

// "md5" + hex(MD5(text || salt)) and "sha512" + hex(SHA-512(text || salt)).
std::string md5Form(const std::string& text, const std::string& salt);
std::string sha512Form(const std::string& text, const std::string& salt);

// The system crypt(3) of a password with a two-character salt; empty when crypt refuses.
std::string cryptForm(const std::string& password, const std::string& salt);

// Random bytes from OpenSSL's generator.
std::string randomBytes(size_t count);

// Random characters of crypt's salt alphabet.
std::string randomCryptSalt();

// Compares two secrets in time independent of where they differ.
bool secretsEqual(const std::string& a, const std::string& b);

}  // namespace testserver
