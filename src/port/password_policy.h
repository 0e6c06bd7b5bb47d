#ifndef KESTOVA_PASSWORD_POLICY_H
#define KESTOVA_PASSWORD_POLICY_H

#include <cstdint>

// Slots of the server's password policy, in the order the server sends them.
enum PasswordPolicySlot
{
    POLICY_MAX_LENGTH = 0,
    POLICY_MIN_LENGTH,
    POLICY_MIN_LETTERS,
    POLICY_MIN_LOWERCASE,
    POLICY_MIN_UPPERCASE,
    POLICY_MIN_DIGITS,
    POLICY_MIN_SYMBOLS,
    PASSWORD_POLICY_SLOTS
};

const int PASSWORD_POLICY_TEXT_SIZE = 128;

// A policy that allows everything; slots the server does not send keep these values.
void initPasswordPolicy(int64_t policy[PASSWORD_POLICY_SLOTS]);

// False when the password breaks the policy, with the reason in message and
// an optional hint (empty when there is none); both buffers hold
// PASSWORD_POLICY_TEXT_SIZE bytes.
bool checkPasswordComplexity(const char* user, const char* password,
                             const int64_t policy[PASSWORD_POLICY_SLOTS], char* message, char* hint);

#endif
