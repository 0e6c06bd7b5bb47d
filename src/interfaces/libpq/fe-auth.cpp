/*
 * Answers the server's authentication requests during login. fe_sendauth picks the branch for a
 * request code: notices are shown on the terminal, Kerberos and GSS requests go to their own
 * routines, and password requests go through pg_password_sendauth, which turns the password into
 * the requested form and sends it. An expired password takes a longer path: the request's fields
 * are parsed, a new password is typed twice and checked against the policy, and the result goes
 * out through the same sender. Salts, buffers and error text live in the connection, so the salts
 * of a request must be there before its answer is formed.
 */
#include "fe-auth.h"

#include "fe-auth-hash.h"
#include "libpq-int.h"
#include "password_policy.h"
#include "sprompt.h"

#include <crypt.h>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
// Limits what the prompts accept and also sizes the answer buffers, so a new password sent as
// typed fits with its terminator. Raising it enlarges both together.
const int kMaxNewPasswordLength = 100;

// Hash kind of a password-change request that asks for the password as typed.
const int kChangeHashPlain = 0;

const char kSendFailed[] = "fe_sendauth: error sending password authentication\n";

// Every code accepted here needs a case in pg_password_sendauth, whose default branch returns -1
// without setting an error text.
bool isPasswordRequest(int areq)
{
    return areq == AUTH_REQ_PASSWORD || areq == AUTH_REQ_CRYPT || areq == AUTH_REQ_MD5 ||
           areq == AUTH_REQ_MD5_ALT || areq == AUTH_REQ_SHA512 || areq == AUTH_REQ_SHA512_ALT;
}

const char* userName(const pg_conn* conn)
{
    return conn->user ? conn->user : "";
}

// The system crypt of the password; it keeps its answer in static storage,
// so it runs under the library's lock and the answer is copied out.
bool cryptAnswer(pg_conn* conn, const char* password, char* answer, size_t size)
{
    // crypt() takes a C string, so the two salt bytes get a terminator of their own.
    const char salt[3] = {static_cast<char>(conn->cryptSalt[0]), static_cast<char>(conn->cryptSalt[1]), '\0'};
    pg_g_threadlock(1);
    const char* crypted = crypt(password, salt);
    // libcrypt reports failure either as NULL or as a text starting with '*'.
    const bool ok = crypted && crypted[0] != '*' && strlen(crypted) < size;
    // The copy must come before the unlock, because another thread's crypt() call may overwrite
    // the static result. The length test above is strict so that the terminator fits too.
    if (ok)
        strcpy(answer, crypted);
    pg_g_threadlock(0);
    if (!ok)
        printfPQExpBuffer(&conn->errorMessage, "fe_sendauth: crypt() failed for the salt sent by the server\n");
    return ok;
}

// The stage-one digest is as good as the password to anyone who reads it: it is wiped.
bool md5Answer(pg_conn* conn, const char* password, char* answer)
{
    char stage1[MD5_PASSWD_LEN + 1];
    const char* user = userName(conn);
    // Two stages: the password is hashed with the user name as salt, then that text, without its
    // first three characters, is hashed again with the four salt bytes of this request. The second
    // stage is skipped if the first one fails.
    const bool ok = EncryptMD5(password, user, strlen(user), stage1) &&
                    EncryptMD5(stage1 + 3, reinterpret_cast<const char*>(conn->md5Salt), 4, answer);
    explicit_bzero(stage1, sizeof stage1);
    if (!ok)
        printfPQExpBuffer(&conn->errorMessage, "out of memory\n");
    return ok;
}

// Works in two stages like md5Answer, but the first is salted with conn->userSalt instead of the
// user name, and six leading characters are skipped before the second. The four-byte salt is taken
// from md5Salt here as well.
bool sha512Answer(pg_conn* conn, const char* password, char* answer)
{
    char stage1[SHA512_PASSWD_LEN + 1];
    const bool ok =
        EncryptSHA512(password, reinterpret_cast<const char*>(conn->userSalt), conn->userSaltLength, stage1) &&
        EncryptSHA512(stage1 + 6, reinterpret_cast<const char*>(conn->md5Salt), 4, answer);
    explicit_bzero(stage1, sizeof stage1);
    if (!ok)
        printfPQExpBuffer(&conn->errorMessage, "out of memory\n");
    return ok;
}

// The fields of a password-change request, read only inside the request.
struct PasswordChangeRequest
{
    // Either kChangeHashPlain or a request code such as AUTH_REQ_MD5; formNewPassword interprets
    // it.
    int hashKind;
    int64_t policy[PASSWORD_POLICY_SLOTS];
};

// Reads, in this order, the hash kind, the number of policy values, the values, the salt length
// and the salt. On failure the reason is in conn->errorMessage and inputStart has not moved.
bool readPasswordChangeRequest(pg_conn* conn, PasswordChangeRequest& request)
{
    const char* tooShort = "received invalid password change request from server\n";
    RequestBounds bounds(conn, conn->authRequestEnd);
    int count = 0;
    // The count is checked before the loop uses it as an index limit, so a server cannot make it
    // write past the policy array.
    if (pqGetInt(&request.hashKind, 4, conn) || pqGetInt(&count, 4, conn) || count < 0 ||
        count > PASSWORD_POLICY_SLOTS)
    {
        printfPQExpBuffer(&conn->errorMessage, "%s", tooShort);
        return false;
    }
    // Slots the server does not send keep the values set here: with a count of 2, only slots 0 and
    // 1 are overwritten.
    initPasswordPolicy(request.policy);
    for (int slot = 0; slot < count; ++slot)
    {
        int value = 0;
        if (pqGetInt(&value, 4, conn))
        {
            printfPQExpBuffer(&conn->errorMessage, "%s", tooShort);
            return false;
        }
        request.policy[slot] = value;
    }
    int saltLength = 0;
    if (pqGetInt(&saltLength, 4, conn))
    {
        printfPQExpBuffer(&conn->errorMessage, "%s", tooShort);
        return false;
    }
    // This must precede the read below, which writes that many bytes into the fixed-size userSalt.
    // An empty salt is refused as well.
    if (saltLength < 1 || saltLength > static_cast<int>(sizeof conn->userSalt))
    {
        printfPQExpBuffer(&conn->errorMessage, "Received invalid user salt size from server\n");
        return false;
    }
    // The salt has to end exactly where the request ends, so left-over bytes are an error just as
    // missing ones are.
    if (pqGetnchar(conn->userSalt, saltLength, conn) || conn->inputCursor != conn->authRequestEnd)
    {
        printfPQExpBuffer(&conn->errorMessage, "%s", tooShort);
        return false;
    }
    conn->userSaltLength = saltLength;
    // Marks the request as consumed, which happens only once all of it has been accepted.
    conn->inputStart = conn->inputCursor;
    return true;
}

// The new password in the form the server asked for, into answer.
bool formNewPassword(pg_conn* conn, int hashKind, const char* password, char* answer, size_t size)
{
    // Tested before the protocol version, so a request for the plain text is honoured on old
    // protocols too.
    if (hashKind == kChangeHashPlain)
    {
        if (strlen(password) >= size)
            return false;
        strcpy(answer, password);
        return true;
    }
    const char* user = userName(conn);
    // Protocols up to 3.4 get the MD5 form whatever digest was named: AUTH_REQ_SHA512 under 3.4
    // still yields MD5. Only one stage is applied, without the per-request salt that a login
    // answer adds.
    if (hashKind == AUTH_REQ_MD5 || hashKind == AUTH_REQ_MD5_ALT ||
        conn->requestedProtocolVersion <= PG_PROTOCOL_3_4)
        return EncryptMD5(password, user, strlen(user), answer);
    return EncryptSHA512(password, reinterpret_cast<const char*>(conn->userSalt), conn->userSaltLength, answer);
}

// The whole request is parsed before the user is asked anything, so a malformed one fails without
// a prompt. Returns 0 once the new password is sent, otherwise -1 with the reason in
// conn->errorMessage.
int changeExpiredPassword(pg_conn* conn)
{
    PasswordChangeRequest request;
    if (!readPasswordChangeRequest(conn, request))
        return -1;

    // Only a user at a terminal can choose the new password.
    if (!terminal_puts("The password has expired.\n\n"))
    {
        printfPQExpBuffer(&conn->errorMessage,
                          "The password has expired and must be changed, but there is no terminal to ask for a new "
                          "one\n");
        return -1;
    }
    PQExpBufferData changing;
    initPQExpBuffer(&changing);
    printfPQExpBuffer(&changing, "Changing password for %s\n", userName(conn));
    // The buffer has no text if an allocation failed, and the heading is then left out rather than
    // ending the change.
    terminal_puts(changing.data ? changing.data : "");
    termPQExpBuffer(&changing);

    char* newPassword = nullptr;
    if (get_new_password(&newPassword) != 0)
    {
        printfPQExpBuffer(&conn->errorMessage, "password change was not completed\n");
        return -1;
    }
    char message[PASSWORD_POLICY_TEXT_SIZE];
    char hint[PASSWORD_POLICY_TEXT_SIZE];
    int result = -1;
    char answer[SHA512_PASSWD_LEN + kMaxNewPasswordLength + 1];
    if (!checkPasswordComplexity(userName(conn), newPassword, request.policy, message, hint))
    {
        if (hint[0])
            printfPQExpBuffer(&conn->errorMessage, "%s\nHINT: %s\n", message, hint);
        else
            printfPQExpBuffer(&conn->errorMessage, "%s\n", message);
    }
    else if (!formNewPassword(conn, request.hashKind, newPassword, answer, sizeof answer))
        printfPQExpBuffer(&conn->errorMessage, "out of memory\n");
    else
        result = pg_password_sendauth(conn, answer, AUTH_REQ_CHANGE_PASSWORD);
    // Refused, failed and sent passwords all pass through here, so neither the formed answer nor
    // the typed text outlives the call.
    explicit_bzero(answer, sizeof answer);
    pqFreeSecret(newPassword);
    return result;
}

// A second for the reader, or what is left of the login's deadline when that is less.
void pauseForReader(time_t deadline)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // With a deadline of 100 and a clock at 99.75, this is 1 - 0.75 = 0.25 seconds, and the pause
    // below becomes 250000000 nanoseconds.
    const double left = static_cast<double>(deadline - now.tv_sec) - now.tv_nsec / 1e9;
    // A deadline of -1 means there is none, so the full second is taken.
    if (deadline == -1 || left >= 1)
    {
        sleep(1);
        return;
    }
    if (left <= 0)
        return;
    // Here left lies between 0 and 1, which keeps the nanoseconds below the 1e9 that nanosleep()
    // would reject.
    const timespec pause{0, static_cast<long>(left * 1e9)};
    nanosleep(&pause, nullptr);
}

// Shown on the terminal, if there is one, and given a moment there: once a
// login, however many notices the server sends.
void announce(pg_conn* conn, const char* text)
{
    // The text is printed for each notice and only the pause is limited. Without a terminal the
    // flag stays unset.
    if (!terminal_puts(text) || conn->noticePaused)
        return;
    conn->noticePaused = 1;
    pauseForReader(conn->loginDeadline);
}
} // namespace

// *newPassword is written only on success, and the caller then releases it with pqFreeSecret.
int get_new_password(char** newPassword)
{
    char* first = simple_prompt("New password: ", kMaxNewPasswordLength, false);
    if (!first)
        return -1;
    if (first[0] == '\0')
    {
        terminal_puts("Error: New password cannot be empty.\n\n");
        free(first);
        return -1;
    }
    char* second = simple_prompt("Retype new password: ", kMaxNewPasswordLength, false);
    // A second prompt that returns nothing counts as a mismatch. The comparison is made before the
    // second copy is wiped.
    const bool same = second && strcmp(first, second) == 0;
    pqFreeSecret(second);
    if (!same)
    {
        terminal_puts("Error: Passwords do not match.\n\n");
        pqFreeSecret(first);
        return -1;
    }
    *newPassword = first;
    return 0;
}

int pg_local_sendauth(PQExpBuffer errorMessage)
{
    printfPQExpBuffer(errorMessage, "SCM_CRED authentication method not supported\n");
    return -1;
}

int pg_password_sendauth(pg_conn* conn, const char* password, int areq)
{
    char answer[SHA512_PASSWD_LEN + kMaxNewPasswordLength + 1];
    // Points at the caller's password when it goes out unchanged, and at answer when a digest was
    // computed.
    const char* text = answer;
    switch (areq)
    {
    case AUTH_REQ_PASSWORD:
    case AUTH_REQ_CHANGE_PASSWORD:
        text = password;
        break;
    case AUTH_REQ_CRYPT:
        if (!cryptAnswer(conn, password, answer, sizeof answer))
            return -1;
        break;
    case AUTH_REQ_MD5:
    case AUTH_REQ_MD5_ALT:
        if (!md5Answer(conn, password, answer))
            return -1;
        break;
    case AUTH_REQ_SHA512:
    case AUTH_REQ_SHA512_ALT:
        if (!sha512Answer(conn, password, answer))
            return -1;
        break;
    default:
        return -1;
    }
    const char type = areq == AUTH_REQ_CHANGE_PASSWORD ? 'n' : 'p';
    // The terminating NUL is part of the message, hence the extra byte.
    const int result = pqPacketSend(conn, type, text, strlen(text) + 1);
    explicit_bzero(answer, sizeof answer);
    // Sent or not, the message leaves no copy behind in the output buffer; a
    // message that could not be sent ends the login anyway.
    explicit_bzero(conn->outputBuffer, static_cast<size_t>(conn->outputBufferSize));
    // The count must drop with the wipe, or a later flush would send the zeroed bytes.
    conn->outputCount = 0;
    if (result != 0)
        printfPQExpBuffer(&conn->errorMessage, "%s", kSendFailed);
    return result;
}

int fe_sendauth(int areq, pg_conn* conn, const char* hostname, const char* password, PQExpBuffer errorMessage)
{
    int result = 0;
    switch (areq)
    {
    case AUTH_REQ_OK:
        return 0;
    case AUTH_REQ_PASSWORD_CHANGED:
        announce(conn, "Password changed.\n\n");
        return 0;
    case AUTH_REQ_PASSWORD_GRACE:
        announce(conn, "The password will expire soon. Please change password with \"\\password\".\n\n");
        return 0;
    case AUTH_REQ_KRB5:
        return pg_krb5_sendauth(errorMessage, conn, hostname);
    case AUTH_REQ_SCM_CREDS:
        return pg_local_sendauth(errorMessage);
    case AUTH_REQ_GSS:
        pg_g_threadlock(1);
        // The result is held in a variable so that the lock is released before returning, on
        // failure as well.
        result = pg_GSS_startup(conn);
        pg_g_threadlock(0);
        return result;
    case AUTH_REQ_GSS_CONT:
        pg_g_threadlock(1);
        result = pg_GSS_continue(conn);
        pg_g_threadlock(0);
        return result;
    case AUTH_REQ_CHANGE_PASSWORD:
        return changeExpiredPassword(conn);
    default:
        break;
    }
    // Checked before the password, so an unknown method is reported as such even when no password
    // was given.
    if (!isPasswordRequest(areq))
    {
        printfPQExpBuffer(errorMessage, "Unknown authentication method requested by server\n");
        return -1;
    }
    if (conn->noPassword)
    {
        printfPQExpBuffer(errorMessage, "fe_sendauth: no password supplied\n");
        return -1;
    }
    return pg_password_sendauth(conn, password ? password : "", areq);
}
