/*
 * Checks password complexity rules against a policy array in which each slot holds one limit. The
 * tests pin the order of the checks, since only the first failure is reported, along with the
 * exact message and hint. They also cover a policy whose slots are partly or wholly left at their
 * initial values.
 */
#include "password_policy.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Outcome
{
    bool passed;
    std::string message;
    std::string hint;
};

// Both buffers start uninitialised, so the checker has to terminate them even when the password
// passes.
Outcome check(const char* user, const char* password, const int64_t* policy)
{
    char message[PASSWORD_POLICY_TEXT_SIZE];
    char hint[PASSWORD_POLICY_TEXT_SIZE];
    const bool passed = checkPasswordComplexity(user, password, policy, message, hint);
    return {passed, message, hint};
}
} // namespace

TEST(PasswordPolicy, ChecksInOrderAndReportsFirstFailure)
{
    // Length is 4 to 8; the four ones demand a letter, an uppercase letter, a lowercase letter and
    // a digit.
    const int64_t policy[PASSWORD_POLICY_SLOTS] = {8, 4, 1, 1, 1, 1, 0};
    struct Case
    {
        const char* password;
        Outcome expected;
    };
    // Several entries break more than one rule to fix the order: "1234" also lacks both letter
    // cases, and the nine-character "abcdefghi" also lacks a digit. "sCoTt" shows that the user
    // name is compared without regard to case. The split literal stops the hex escape from
    // swallowing the "b1" after it.
    const Case cases[] = {
        {"Ab1c", {true, "", ""}},
        {"ab1c", {false, "The password must have at least 1 uppercase letters", ""}},
        {"AB1C", {false, "The password must have at least 1 lowercase letters", ""}},
        {"Abcd", {false, "The password must have at least 1 numeric characters (0-9)", ""}},
        {"1234", {false, "The password must have at least 1 alphabetic characters", ""}},
        {"abcdefghi", {false, "The password is too long", "Maximum password length is 8 characters"}},
        {"Ab1", {false, "The password is too short", "Minimum password length is 4 characters"}},
        {"A\tb1", {false, "The password has the invalid character 0x09",
                   "Only printable ascii characters [0x20,0x7e] are accepted"}},
        {"A\xc3\xa9" "b1", {false, "The password has the invalid character 0xc3",
                            "Only printable ascii characters [0x20,0x7e] are accepted"}},
        // The user-name check comes before every length check.
        {"sCoTt", {false, "The password may not be the same as the user name", ""}},
    };
    for (const Case& c : cases)
    {
        const Outcome got = check("scott", c.password, policy);
        EXPECT_EQ(got.passed, c.expected.passed) << c.password;
        EXPECT_EQ(got.message, c.expected.message) << c.password;
        EXPECT_EQ(got.hint, c.expected.hint) << c.password;
    }
}

TEST(PasswordPolicy, SymbolsCountAndAreCheckedBeforeLetterCase)
{
    // "abc!" also lacks uppercase letters, but its symbol shortage is reported first. In "abc! ?"
    // the ! and ? satisfy the two symbols, so the next failure shows.
    const int64_t policy[PASSWORD_POLICY_SLOTS] = {100, 0, 0, 0, 5, 0, 2};
    EXPECT_EQ(check("u", "abc!", policy).message, "The password must have at least 2 non-alphanumeric characters");
    EXPECT_EQ(check("u", "abc! ?", policy).message, "The password must have at least 5 uppercase letters");
}

TEST(PasswordPolicy, UnsentSlotsMeanNoLimit)
{
    int64_t policy[PASSWORD_POLICY_SLOTS];
    // Initialisation has to come first, as slots not assigned later keep the value it gives them.
    initPasswordPolicy(policy);
    EXPECT_TRUE(check("u", std::string(5000, 'x').c_str(), policy).passed);
    EXPECT_TRUE(check("u", "", policy).passed);
    // A policy that sends only its first two slots limits only the length.
    policy[POLICY_MAX_LENGTH] = 6;
    policy[POLICY_MIN_LENGTH] = 2;
    EXPECT_TRUE(check("u", "ab", policy).passed);
    EXPECT_FALSE(check("u", "abcdefg", policy).passed);
}
