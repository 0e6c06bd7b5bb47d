/*
 * Decides whether a connecting user may log in, by running the password exchange that the user's
 * stored method calls for. authenticate looks the user up, lets checkPassword send a request and
 * judge the answer, and afterwards handles passwords that have expired or soon will. Requests are
 * built as R messages starting with a code, and answers are read by readAnswer, which logs them
 * without their content. A refused login gets a FATAL error and a false result, while an
 * unexpected message type raises ProtocolError.
 */
#include "Authenticator.h"

#include "KerberosLogin.h"
#include "PasswordForms.h"
#include "ProtocolLayout.h"
#include "WireMessage.h"

namespace testserver {
namespace {

// Blocks for one message. It is logged before its type is checked, so an unexpected type shows up
// in the log too.
std::string readAnswer(ServerContext& context, ClientChannel& channel, int session, char expected) {
    std::string body;
    char type = channel.readMessage(body);
    // The answer is a secret: only its kind and size go to the log.
    context.log.write(session, std::string(1, type), {{"length", std::to_string(body.size())}});
    if (type != expected) throw ProtocolError("expected a password message");
    MessageReader reader(body);
    return reader.str();
}

// The flush matters because the caller reads the answer next; a request still sitting in the
// buffer would leave both sides waiting.
void sendRequest(ClientChannel& channel, MessageBuilder& request) {
    channel.send(request.finish());
    channel.flush();
}

MessageBuilder request(int32_t code) {
    MessageBuilder message('R');
    message.int32(code);
    return message;
}

// Salt fields shared by the MD5 and SHA-512 requests.
MessageBuilder hashRequest(int32_t code, const std::string& salt, const std::string& userSalt) {
    // The login's salt goes out without a length, whereas the user's salt is preceded by its own.
    MessageBuilder message = request(code);
    message.bytes(salt.data(), salt.size()).int32(static_cast<int32_t>(userSalt.size()));
    message.bytes(userSalt.data(), userSalt.size());
    return message;
}

bool checkPassword(ServerContext& context, ClientChannel& channel, int session, const UserCredentials& user) {
    switch (user.method) {
        case AuthMethod::Trust: return true;
        case AuthMethod::Password: {
            MessageBuilder message = request(auth_code::Cleartext);
            sendRequest(channel, message);
            return secretsEqual(readAnswer(context, channel, session, 'p'), user.clearPassword);
        }
        case AuthMethod::Crypt: {
            std::string salt = randomCryptSalt();
            MessageBuilder message = request(auth_code::Crypt);
            // Crypt salts are two characters long, so no length is sent.
            message.bytes(salt.data(), 2);
            sendRequest(channel, message);
            std::string expected = cryptForm(user.clearPassword, salt);
            // An empty form means refusal, as an empty answer could otherwise match it. The test
            // comes first, so in that case the answer is never read.
            return !expected.empty() && secretsEqual(readAnswer(context, channel, session, 'p'), expected);
        }
        case AuthMethod::Md5: {
            std::string salt = randomBytes(4);
            MessageBuilder message = hashRequest(auth_code::Md5, salt, user.salt);
            sendRequest(channel, message);
            std::string answer = readAnswer(context, channel, session, 'p');
            // The stored inner hash is hashed again with this login's salt, so the clear password
            // is not needed here. The answer has been read by now even when the user has no inner
            // hash.
            return !user.md5Inner.empty() && secretsEqual(answer, md5Form(user.md5Inner, salt));
        }
        case AuthMethod::Sha512: {
            std::string salt = randomBytes(4);
            MessageBuilder message = hashRequest(auth_code::Sha512, salt, user.salt);
            sendRequest(channel, message);
            std::string answer = readAnswer(context, channel, session, 'p');
            return !user.sha512Inner.empty() && secretsEqual(answer, sha512Form(user.sha512Inner, salt));
        }
        // These two methods hold their own exchange on the channel, and their result is taken as
        // the verdict.
        case AuthMethod::Kerberos5: return acceptKerberos5Login(channel, user.principal);
        case AuthMethod::Gss: return acceptGssLogin(channel, user.principal);
    }
    // Refuses the login for a method value that none of the cases handles.
    return false;
}

// The form the client is asked to send its new password in, by the user's method.
int32_t hashKindFor(AuthMethod method) {
    if (method == AuthMethod::Md5) return auth_code::Md5;
    if (method == AuthMethod::Sha512) return auth_code::Sha512;
    // The methods without a salted hash report 0.
    return 0;
}

void changeExpiredPassword(ServerContext& context, ClientChannel& channel, int session, const UserCredentials& user) {
    MessageBuilder message = request(auth_code::PasswordExpired);
    const auto& policy = context.options.passwordPolicy;
    // The order is fixed: hash kind, number of policy values, the values, then the user's salt
    // with its length.
    message.int32(hashKindFor(user.method)).int32(static_cast<int32_t>(policy.size()));
    for (int32_t value : policy) message.int32(value);
    message.int32(static_cast<int32_t>(user.salt.size())).bytes(user.salt.data(), user.salt.size());
    sendRequest(channel, message);
    // A new password arrives as message type n, not p as in the login exchange.
    std::string newPassword = readAnswer(context, channel, session, 'n');
    if (newPassword.empty()) throw ProtocolError("empty new password");
    // The change comes before the confirmation, so if it throws, the client is not told that it
    // succeeded.
    context.users.changePassword(user.name, newPassword);
    MessageBuilder changed = request(auth_code::PasswordChanged);
    // Not flushed here, so the confirmation goes out with a later flush.
    channel.send(changed.finish());
}

}  // namespace

bool authenticate(ServerContext& context, ClientChannel& channel, int session, const std::string& userName) {
    std::optional<UserCredentials> user = context.users.find(userName);
    // An unknown user and a failed check share this branch and its error text. The lookup result
    // must be tested first, because checkPassword receives the dereferenced value.
    if (!user || !checkPassword(context, channel, session, *user)) {
        context.log.write(session, "AuthenticationFailed", {{"user", userName}});
        std::string text = "authentication failed for user \"" + userName + "\"";
        channel.send(ProtocolLayout::errorMessage('E', errorFields("FATAL", "28000", text)));
        channel.flush();
        return false;
    }
    // Reached only after a successful check. An expired password has to be replaced before the
    // login goes on, whereas one about to expire just adds a notice; if both flags are set,
    // expired wins.
    if (user->expired) changeExpiredPassword(context, channel, session, *user);
    else if (user->expiring) channel.send(request(auth_code::PasswordExpiresSoon).finish());
    // True is the only sign of success here; no message announcing it is sent to the client.
    return true;
}

}  // namespace testserver
