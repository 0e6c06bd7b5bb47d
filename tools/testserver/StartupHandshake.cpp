/*
 * Runs the opening exchange of a connection, up to the point where a session can begin.
 * readStartup loops over whole packets and branches on the leading code: after an SSL request or a
 * declined load-balance request it waits for the next packet, while a redirect or a cancel request
 * ends the exchange with nullopt. A packet with major version 3 goes to parseStartupPacket, and
 * the result is logged and returned.
 */
#include "StartupHandshake.h"

#include "WireMessage.h"

namespace testserver {
namespace {

std::string versionText(int32_t version) {
    // The high 16 bits are the major version and the low 16 the minor: 196608 is 0x30000 and gives
    // "3.0".
    return std::to_string(version >> 16) + "." + std::to_string(version & 0xFFFF);
}

void answerLoadBalance(ServerContext& context, ClientChannel& channel) {
    const ServerOptions& options = context.options;
    if (options.loadBalanceHost.empty()) {
        channel.sendRawBytes("N");
        channel.flush();
        return;
    }
    std::string reply = "Y";
    reply += MessageBuilder(0).int32(options.loadBalancePort).str(options.loadBalanceHost).finish();
    // The length word counts itself, the port and the host with its NUL.
    channel.sendRawBytes(reply);
    channel.flush();
}

void serveCancel(ServerContext& context, MessageReader& reader, int session) {
    // The reader is already past the request code, so pid and key come next, in this order.
    int32_t pid = reader.int32();
    int32_t key = reader.int32();
    bool delivered = context.sessions.cancel(pid, key);
    context.log.write(session, "CancelRequest",
                      {{"pid", std::to_string(pid)}, {"delivered", delivered ? "yes" : "no"}});
}

}  // namespace

StartupRequest parseStartupPacket(const std::string& body) {
    MessageReader reader(body);
    StartupRequest request;
    request.packetVersion = reader.int32();
    for (;;) {
        std::string name = reader.str();
        // An empty name closes the list of name and value pairs.
        if (name.empty()) break;
        if (name == "protocol_version") {
            // Four raw bytes and a NUL: the bytes may themselves be zero, so it is no C string.
            std::string raw = reader.bytes(5);
            if (raw[4] != '\0') throw ProtocolError("protocol_version must be four bytes and a NUL");
            MessageReader value(raw);
            request.offeredVersion = value.int32();
            continue;
        }
        // A repeated name keeps its last value.
        request.parameters[name] = reader.str();
    }
    if (!reader.atEnd()) throw ProtocolError("bytes after the end of the startup packet");
    return request;
}

std::optional<StartupRequest> readStartup(ServerContext& context, ClientChannel& channel, int session) {
    for (;;) {
        std::string body = channel.readPacket();
        MessageReader reader(body);
        int32_t code = reader.int32();
        if (code == kLoadBalanceRequestCode) {
            bool redirect = !context.options.loadBalanceHost.empty();
            context.log.write(session, "LoadBalanceRequest", {{"answer", redirect ? "Y" : "N"}});
            answerLoadBalance(context, channel);
            if (redirect) return std::nullopt;
            continue;
        }
        if (code == kSslRequestCode) {
            const bool accept = context.tls.enabled();
            context.log.write(session, "SSLRequest", {{"answer", accept ? "S" : "N"}});
            channel.sendRawBytes(accept ? "S" : "N");
            // The one-byte answer must leave in clear before startTls, since the client begins its
            // TLS handshake only after reading it.
            channel.flush();
            if (accept) channel.startTls(context.tls.get());
            continue;
        }
        if (code == kCancelRequestCode) {
            serveCancel(context, reader, session);
            return std::nullopt;
        }
        // The request codes hold 1234 or 1235 in their high half, so they must be matched before
        // this test, which would reject them.
        if ((code >> 16) != 3) throw ProtocolError("unsupported protocol version " + versionText(code));
        // Parsing starts over from the whole body, because parseStartupPacket reads the version
        // word itself.
        StartupRequest request = parseStartupPacket(body);
        MessageLog::Fields fields = {{"protocol", std::to_string(request.packetVersion)},
                                     {"protocol_version", std::to_string(request.offeredVersion)}};
        for (const auto& parameter : request.parameters) fields.emplace_back(parameter.first, parameter.second);
        context.log.write(session, "Startup", fields);
        return request;
    }
}

}  // namespace testserver
