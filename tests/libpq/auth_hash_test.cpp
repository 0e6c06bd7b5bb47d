/*
 * Checks the password hashing functions against fixed digests: the prefixed MD5 and SHA-512 forms,
 * a salt of raw bytes, and plain MD5 of no input.
 */
#include "fe-auth-hash.h"

#include <gtest/gtest.h>

#include <string>

// Expected digests were computed with an independent MD5/SHA-512 implementation.
TEST(PasswordHash, FormsMatchGoldenVectors)
{
    char md5[MD5_PASSWD_LEN + 1];
    ASSERT_TRUE(EncryptMD5("s3cret", "alice", 5, md5));
    EXPECT_EQ(std::string(md5), "md58213e4d0d5792b064442db7988e9f4c4");

    char sha[SHA512_PASSWD_LEN + 1];
    ASSERT_TRUE(EncryptSHA512("s3cret", "NaCl-user-salt", 14, sha));
    EXPECT_EQ(std::string(sha),
              "sha512a2173f80558589c26caa156afafe2ece0abebfe1385348248d019f63235504cf4538dece97b0b237e238ccca3a61"
              "7599cb03ba0bb46e711dc35cd6dad6d82a77");
    // The prefix "sha512" is 6 characters and the 64-byte digest 128 hex digits, giving 134.
    EXPECT_EQ(std::string(sha).size(), 134u);
}

TEST(PasswordHash, SaltIsRawBytes)
{
    // The second stage hashes the 32 hex digits followed by 4 raw salt bytes.
    const char salt[] = {'\x9a', '\x01', '\xff', '\x10'};
    char md5[MD5_PASSWD_LEN + 1];
    // The input is the MD5 result of the previous test without its "md5" prefix, which chains the
    // two stages.
    ASSERT_TRUE(EncryptMD5("8213e4d0d5792b064442db7988e9f4c4", salt, 4, md5));
    EXPECT_EQ(std::string(md5), "md5731a526b833db574379013093cb0734a");
}

TEST(PasswordHash, Md5HashOfEmptyInput)
{
    // Holds 32 hex digits and the terminator.
    char hex[33];
    ASSERT_TRUE(md5_hash("", 0, hex));
    EXPECT_EQ(std::string(hex), "d41d8cd98f00b204e9800998ecf8427e");
}
