/*
 * Carries a connection through its whole life: startup, authentication, a PostgreSQL session of
 * its own, the greeting, then the query loop. serve runs these steps in order and returns early
 * when startup or authentication ends the connection. Failures travel as exceptions to runSession,
 * which picks the SQLSTATE for the final message. The channel and the shared context are passed
 * down by reference through each step.
 */
#include "Session.h"

#include <algorithm>
#include <iostream>

#include "Authenticator.h"
#include "BackendSession.h"
#include "ClientChannel.h"
#include "PasswordForms.h"
#include "QuerySession.h"
#include "StartupHandshake.h"
#include "WireMessage.h"

namespace testserver {
namespace {

// Takes the lower of the client's and the server's version, but never less than 3.0: an offer of
// 3.9 to a 3.6 server gives 3.6. The version in the packet counts only when no separate offer was
// made.
int32_t agreedVersion(const ServerContext& context, const StartupRequest& request) {
    int32_t offered = request.offeredVersion != 0 ? request.offeredVersion : request.packetVersion;
    return std::max(0x30000, std::min(offered, context.options.protocolVersion));
}

std::string parameter(const StartupRequest& request, const std::string& name) {
    auto it = request.parameters.find(name);
    return it == request.parameters.end() ? std::string() : it->second;
}

void sendParameterStatus(ClientChannel& channel, const std::string& name, const std::string& value) {
    channel.send(MessageBuilder('S').str(name).str(value).finish());
}

void sendSessionStart(ServerContext& context, ClientChannel& channel, BackendSession& backend, int32_t version,
                      const std::string& user, int32_t pid, int32_t key) {
    sendParameterStatus(channel, "protocol_version", std::to_string(version));
    sendParameterStatus(channel, "server_version", "v" + context.options.serverVersion);
    sendParameterStatus(channel, "client_encoding", "UTF8");
    sendParameterStatus(channel, "standard_conforming_strings", "on");
    sendParameterStatus(channel, "DateStyle", "ISO, YMD");
    sendParameterStatus(channel, "IntervalStyle", "sql_standard");
    // libpq returns null for a parameter the backend has not reported, and a std::string must not
    // be built from null.
    const char* timezone = PQparameterStatus(backend.raw(), "TimeZone");
    sendParameterStatus(channel, "TimeZone", timezone ? timezone : "UTC");
    sendParameterStatus(channel, "integer_datetimes", "on");
    sendParameterStatus(channel, "session_authorization", user);
    channel.send(MessageBuilder('K').int32(pid).int32(key).finish());
}

// Called from runSession's exception handlers, so a failing send is swallowed here; otherwise it
// would escape from the session.
void sendFatal(ClientChannel& channel, const std::string& sqlstate, const std::string& message) {
    try {
        channel.send(ProtocolLayout::errorMessage('E', errorFields("FATAL", sqlstate, message)));
        channel.flush();
    } catch (const std::exception&) {
        // the client is gone already
    }
}

void serve(ServerContext& context, ClientChannel& channel, int32_t pid) {
    std::optional<StartupRequest> request = readStartup(context, channel, pid);
    if (!request) return;
    std::string user = parameter(*request, "user");
    if (!authenticate(context, channel, pid, user)) return;
    int32_t version = agreedVersion(context, *request);

    std::string database = parameter(*request, "database");
    // Without a database name the user name serves as one, as PostgreSQL itself does.
    BackendSession backend(context.options.backendConninfo, parameter(*request, "timezone"), user,
                           database.empty() ? user : database);
    std::string keyBytes = randomBytes(4);
    int32_t key = static_cast<int32_t>(MessageReader(keyBytes).int32());
    // Registered before sendSessionStart tells the client the key, so the entry exists by the time
    // the client can use it.
    context.sessions.add(pid, key, backend.newCancelHandle());
    // Removes the entry on every way out, exceptions included. Being declared after backend, it is
    // destroyed first, so the entry is gone before the backend session is.
    struct Unregister {
        SessionRegistry& sessions;
        int32_t pid;
        ~Unregister() { sessions.remove(pid); }
    } unregister{context.sessions, pid};

    // Sent only once the backend session exists, so that a failure to create it reaches the client
    // as an error instead of following a successful login.
    channel.send(MessageBuilder('R').int32(auth_code::Ok).finish());
    sendSessionStart(context, channel, backend, version, user, pid, key);
    QuerySession queries(context, channel, backend, pid, ProtocolLayout(version, &context.catalog.domains()));
    queries.sendReady();
    queries.run();
}

}  // namespace

void runSession(ServerContext& context, int fd) {
    // Lives outside the try block because the handlers still send through it.
    ClientChannel channel(fd, context.options.faults);
    int32_t pid = context.nextSessionId++;
    try {
        serve(context, channel, pid);
    } catch (const SessionEnded&) {
        // the client left, or a fault dropped the connection
    } catch (const ProtocolError& error) {
        sendFatal(channel, "08P01", error.what());
    } catch (const BackendError& error) {
        sendFatal(channel, "08006", error.what());
    } catch (const std::exception& error) {
        std::cerr << "kestova-testserver: session " << pid << ": " << error.what() << "\n";
        sendFatal(channel, "XX000", error.what());
    }
}

}  // namespace testserver
