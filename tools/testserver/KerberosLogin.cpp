/*
 * Runs the two Kerberos-based login exchanges and checks who the client is. Kerberos 5 hands the
 * socket to krb5_recvauth, while GSS-API carries its tokens in the channel's own messages. Both
 * begin with a flushed request and end by comparing the shortened client name with the expected
 * principal; a failed library call makes the login return false.
 */
#include "KerberosLogin.h"

#include <gssapi/gssapi.h>
#include <krb5.h>

#include "Authenticator.h"
#include "WireMessage.h"

namespace testserver {
namespace {

// "user/host@REALM" becomes "user"; without either character find_first_of gives npos and the
// whole name stays.
std::string shortName(const std::string& name) {
    return name.substr(0, name.find_first_of("/@"));
}

void sendRequest(ClientChannel& channel, int32_t code, const std::string& token = "") {
    MessageBuilder message('R');
    message.int32(code);
    if (!token.empty()) message.bytes(token.data(), token.size());
    channel.send(message.finish());
    // The client answers only once it has the request, so it must not wait in a buffer.
    channel.flush();
}

// Owns what one krb5_recvauth exchange allocates.
struct Krb5Exchange {
    krb5_context context = nullptr;
    krb5_auth_context authContext = nullptr;
    krb5_ticket* ticket = nullptr;

    // The context goes last because the other two are freed through it. The null checks cover an
    // exchange that stopped early.
    ~Krb5Exchange() {
        if (ticket) krb5_free_ticket(context, ticket);
        if (authContext) krb5_auth_con_free(context, authContext);
        if (context) krb5_free_context(context);
    }
};

// Call only after krb5_recvauth succeeded: enc_part2 is the decrypted part of the ticket.
std::string clientOf(Krb5Exchange& exchange) {
    char* name = nullptr;
    if (krb5_unparse_name(exchange.context, exchange.ticket->enc_part2->client, &name) != 0) return "";
    std::string result = name;
    krb5_free_unparsed_name(exchange.context, name);
    return result;
}

std::string displayName(gss_name_t name) {
    OM_uint32 minor = 0;
    gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
    if (gss_display_name(&minor, name, &text, nullptr) != GSS_S_COMPLETE) return "";
    // Copied by length, as a GSS buffer need not end in a zero byte.
    std::string result(static_cast<const char*>(text.value), text.length);
    gss_release_buffer(&minor, &text);
    return result;
}

}  // namespace

bool acceptKerberos5Login(ClientChannel& channel, const std::string& principal) {
    sendRequest(channel, auth_code::Kerberos5);
    Krb5Exchange exchange;
    if (krb5_init_context(&exchange.context) != 0) return false;
    // The exchange runs on the socket itself: the client sends nothing else meanwhile.
    int fd = channel.fd();
    // No server principal: any service key in the keytab may accept the ticket.
    if (krb5_recvauth(exchange.context, &exchange.authContext, &fd, const_cast<char*>("kestova"), nullptr, 0,
                      nullptr, &exchange.ticket) != 0)
        return false;
    return shortName(clientOf(exchange)) == principal;
}

bool acceptGssLogin(ClientChannel& channel, const std::string& principal) {
    sendRequest(channel, auth_code::Gss);
    gss_ctx_id_t context = GSS_C_NO_CONTEXT;
    gss_name_t client = GSS_C_NO_NAME;
    OM_uint32 major = GSS_S_CONTINUE_NEEDED;
    OM_uint32 minor = 0;
    // The initial status makes the loop read a first token. Any message other than 'p' leaves the
    // status at "continue needed", so the login fails.
    while (major == GSS_S_CONTINUE_NEEDED) {
        std::string token;
        if (channel.readMessage(token) != 'p') break;
        gss_buffer_desc input{token.size(), &token[0]};
        gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
        major = gss_accept_sec_context(&minor, &context, GSS_C_NO_CREDENTIAL, &input, GSS_C_NO_CHANNEL_BINDINGS,
                                       &client, nullptr, &output, nullptr, nullptr, nullptr);
        // The last step can also produce a token, so it is sent before the loop looks at the
        // status.
        if (output.length > 0)
            sendRequest(channel, auth_code::GssContinue,
                        std::string(static_cast<const char*>(output.value), output.length));
        gss_release_buffer(&minor, &output);
    }
    // The name is read only from a completed context, and before client is released below.
    const bool proved = major == GSS_S_COMPLETE && shortName(displayName(client)) == principal;
    gss_release_name(&minor, &client);
    gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    return proved;
}

}  // namespace testserver
