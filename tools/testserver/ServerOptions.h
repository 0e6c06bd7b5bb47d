#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UserStore.h"

namespace testserver {

// Fault injection for reliability tests of the client.
struct FaultOptions {
    int64_t closeAfterRows = -1;  // drop the connection after sending this many data rows (-1: never)
    int delayMs = 0;              // pause before every message sent
    bool malformedMessage = false;  // send one message with a broken length before the first query's answer
    std::string copyForeignFile;    // a COPY LOCAL also asks the client to verify this file
};

// TLS on SSL request: a certificate and key; with a client CA, a client certificate is required.
struct TlsOptions {
    std::string certFile;      // empty: SSL requests are declined
    std::string keyFile;
    std::string clientCaFile;  // empty: no client certificate asked for
};

struct ServerOptions {
    int port = 5433;                 // 0: any free port
    std::string portFile;            // where the port actually bound is written
    std::string backendConninfo;     // libpq connection string of the backing PostgreSQL
    std::vector<UserEntry> users;
    std::string loadBalanceHost;     // empty: load-balance requests are declined
    int loadBalancePort = 0;
    int32_t protocolVersion = 0x30006;  // highest version this server speaks
    std::string serverVersion = "12.0.0";
    std::string messageLog;          // log file of every message received; empty: none
    std::vector<int32_t> passwordPolicy = {100, 1, 0, 0, 0, 0, 0};
    FaultOptions faults;
    TlsOptions tls;
};

// Parses the command line; throws std::invalid_argument with a readable reason.
ServerOptions parseServerOptions(int argc, char** argv);

// "3.5" or a plain number such as "196613".
int32_t parseProtocolVersion(const std::string& text);

std::string serverUsage();

}  // namespace testserver
