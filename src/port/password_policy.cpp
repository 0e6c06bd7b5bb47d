/*
 * Checks a new password against the numeric limits in a policy array and explains a refusal in the
 * caller's two text buffers. The checks run in a fixed order: user name, length, characters, then
 * the count of each class. The first one that fails ends the check, so one reason is reported at a
 * time. Limits are inclusive: a password exactly at a minimum or maximum passes.
 */
#include "password_policy.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
struct CharacterCounts
{
    long long letters = 0;
    long long lowercase = 0;
    long long uppercase = 0;
    long long digits = 0;
    long long symbols = 0;
};

// Returns false so that a check can report and refuse in one statement; a text without a
// conversion ignores value.
bool fail(char* message, const char* text, long long value = 0)
{
    snprintf(message, PASSWORD_POLICY_TEXT_SIZE, text, value);
    return false;
}

// Counts the character classes; false (with message and hint) at the first
// character outside printable ASCII.
bool countCharacters(const char* password, CharacterCounts& counts, char* message, char* hint)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(password); *p; ++p)
    {
        // Read as unsigned, a byte of a UTF-8 sequence such as 0xc3 is 195 and falls to the upper
        // bound.
        const unsigned char c = *p;
        if (c < 0x20 || c > 0x7e)
        {
            snprintf(hint, PASSWORD_POLICY_TEXT_SIZE, "Only printable ascii characters [0x20,0x7e] are accepted");
            return fail(message, "The password has the invalid character 0x%02x", c);
        }
        if (c >= '0' && c <= '9')
            ++counts.digits;
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        {
            ++counts.letters;
            if (c >= 'A' && c <= 'Z')
                ++counts.uppercase;
            else
                ++counts.lowercase;
        }
        else
            ++counts.symbols;
    }
    return true;
}
} // namespace

void initPasswordPolicy(int64_t policy[PASSWORD_POLICY_SLOTS])
{
    // The maximum is the one slot where 0 would forbid instead of allow, so it gets the largest
    // value and the minimums get 0.
    policy[POLICY_MAX_LENGTH] = INT64_MAX;
    for (int slot = POLICY_MIN_LENGTH; slot < PASSWORD_POLICY_SLOTS; ++slot)
        policy[slot] = 0;
}

bool checkPasswordComplexity(const char* user, const char* password,
                             const int64_t policy[PASSWORD_POLICY_SLOTS], char* message, char* hint)
{
    // Both texts start empty, so a check that sets no hint leaves none from an earlier call.
    message[0] = '\0';
    hint[0] = '\0';
    // Case is ignored here, so "Alice" is refused for user alice; without a user name the check is
    // skipped.
    if (user && strcasecmp(password, user) == 0)
        return fail(message, "The password may not be the same as the user name");

    const long long length = static_cast<long long>(strlen(password));
    if (length > policy[POLICY_MAX_LENGTH])
    {
        // Only the text written to hint matters here; the refusal itself comes from the next call.
        fail(hint, "Maximum password length is %lld characters", policy[POLICY_MAX_LENGTH]);
        return fail(message, "The password is too long");
    }
    if (length < policy[POLICY_MIN_LENGTH])
    {
        fail(hint, "Minimum password length is %lld characters", policy[POLICY_MIN_LENGTH]);
        return fail(message, "The password is too short");
    }

    CharacterCounts counts;
    if (!countCharacters(password, counts, message, hint))
        return false;
    if (counts.letters < policy[POLICY_MIN_LETTERS])
        return fail(message, "The password must have at least %lld alphabetic characters", policy[POLICY_MIN_LETTERS]);
    if (counts.digits < policy[POLICY_MIN_DIGITS])
        return fail(message, "The password must have at least %lld numeric characters (0-9)", policy[POLICY_MIN_DIGITS]);
    if (counts.symbols < policy[POLICY_MIN_SYMBOLS])
        return fail(message, "The password must have at least %lld non-alphanumeric characters", policy[POLICY_MIN_SYMBOLS]);
    if (counts.lowercase < policy[POLICY_MIN_LOWERCASE])
        return fail(message, "The password must have at least %lld lowercase letters", policy[POLICY_MIN_LOWERCASE]);
    if (counts.uppercase < policy[POLICY_MIN_UPPERCASE])
        return fail(message, "The password must have at least %lld uppercase letters", policy[POLICY_MIN_UPPERCASE]);
    return true;
}
