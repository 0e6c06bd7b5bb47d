#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "ClientChannel.h"
#include "ServerContext.h"

namespace testserver {

struct StartupRequest {
    int32_t packetVersion = 0;    // the version in the packet header (what the client requests)
    int32_t offeredVersion = 0;   // the raw protocol_version parameter, 0 when absent
    std::map<std::string, std::string> parameters;  // every other parameter
};

// The packet codes that precede or replace a startup packet.
constexpr int32_t kLoadBalanceRequestCode = 80936960;
constexpr int32_t kSslRequestCode = 80877103;
constexpr int32_t kCancelRequestCode = 80877102;

// Answers load-balance and SSL requests and serves a cancel request, up to the startup packet.
// Returns nothing when the connection has no session to follow (redirected or cancel served).
std::optional<StartupRequest> readStartup(ServerContext& context, ClientChannel& channel, int session);

// Reads a startup packet body; exposed for the tests of its layout.
StartupRequest parseStartupPacket(const std::string& body);

}  // namespace testserver
