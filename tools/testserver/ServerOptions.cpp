/*
 * Turns the command line into a ServerOptions value, or throws std::invalid_argument at the first
 * thing it cannot accept. parseServerOptions walks the arguments from left to right and hands
 * structured values to the small parsers above it, which share toNumber for their numeric parts.
 * Rules that involve more than one option, or the absence of one, are checked only after the walk,
 * so options may come in any order.
 */
#include "ServerOptions.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace testserver {
namespace {

// Accepts the text only if strtoll consumes it to the end, so "12x" is refused. Empty text needs
// its own test, because there the end pointer also sits on the terminator and the result would
// pass as 0. A sign is allowed, as in -1.
int64_t toNumber(const std::string& text, const std::string& option) {
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') throw std::invalid_argument(option + " needs a number, got \"" + text + "\"");
    return value;
}

// Splits at the last colon, so a host may contain colons itself: "::1:5433" gives host "::1" and
// port 5433. A colon in first place means an empty host and is refused.
void parseLoadBalanceTarget(const std::string& text, ServerOptions& options) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw std::invalid_argument("--load-balance needs HOST:PORT");
    options.loadBalanceHost = text.substr(0, colon);
    options.loadBalancePort = static_cast<int>(toNumber(text.substr(colon + 1), "--load-balance"));
    // The extra 1 counts against the limit, so the longest host accepted has 267 characters.
    if (options.loadBalanceHost.size() + 1 > 268) throw std::invalid_argument("--load-balance host is too long");
}

// The list replaces the default policy as a whole and is not padded: "8,4" leaves two values. An
// empty item between commas fails in toNumber, while empty text gives an empty policy.
std::vector<int32_t> parsePolicy(const std::string& text) {
    std::vector<int32_t> policy;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) policy.push_back(static_cast<int32_t>(toNumber(item, "--password-policy")));
    if (policy.size() > 7) throw std::invalid_argument("--password-policy takes at most 7 values");
    return policy;
}

}  // namespace

// Packs major and minor into one number, major in the upper 16 bits: "3.6" becomes 3 * 65536 + 6 =
// 196614, or 0x30006. Text without a dot is taken as the packed number already.
int32_t parseProtocolVersion(const std::string& text) {
    size_t dot = text.find('.');
    if (dot == std::string::npos) return static_cast<int32_t>(toNumber(text, "--protocol-version"));
    int64_t major = toNumber(text.substr(0, dot), "--protocol-version");
    int64_t minor = toNumber(text.substr(dot + 1), "--protocol-version");
    return static_cast<int32_t>((major << 16) | minor);
}

std::string serverUsage() {
    return "usage: kestova-testserver --backend CONNINFO [options]\n"
           "  --port N                   listen port on 127.0.0.1 (0: any free port; default 5433)\n"
           "  --port-file PATH           write the bound port into PATH\n"
           "  --backend CONNINFO         libpq connection string of the backing PostgreSQL\n"
           "  --user NAME:METHOD[:PASSWORD[:FLAG...]]\n"
           "                             METHOD: trust, password, crypt, md5, sha512;\n"
           "                             FLAG: expired, expiring, salt=TEXT\n"
           "  --users-file PATH          one user a line: NAME METHOD [PASSWORD] [FLAG...]\n"
           "  --load-balance HOST:PORT   answer load-balance requests with this target\n"
           "  --protocol-version V       highest protocol version, e.g. 3.6 (default)\n"
           "  --server-version TEXT      reported as server_version \"v\" TEXT (default 12.0.0)\n"
           "  --password-policy LIST     policy sent with an expired password, e.g. 8,4,1,1,1,1,0\n"
           "  --message-log PATH         log every message received\n"
           "  --fault-close-after-rows N drop the connection after N data rows\n"
           "  --fault-delay-ms N         pause N milliseconds before each message sent\n"
           "  --fault-malformed          send one malformed message before the first query's answer\n"
           "  --fault-copy-foreign-file PATH\n"
           "                             a COPY LOCAL also asks the client for PATH, which it did not name\n"
           "  --ssl-cert PATH            accept SSL requests with this certificate (chain) file\n"
           "  --ssl-key PATH             the certificate's private key\n"
           "  --ssl-client-ca PATH       require a client certificate issued by this CA\n";
}

// A repeated option overwrites its earlier value, except --user and --users-file, which add to the
// same list in command-line order.
ServerOptions parseServerOptions(int argc, char** argv) {
    ServerOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Advances the loop's own index, so the argument taken as a value is not read again as an
        // option. It is called only in branches that need a value; a plain flag such as
        // --fault-malformed consumes nothing after it.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(option + " needs a value");
            return argv[++i];
        };
        if (option == "--port") options.port = static_cast<int>(toNumber(value(), option));
        else if (option == "--port-file") options.portFile = value();
        else if (option == "--backend") options.backendConninfo = value();
        else if (option == "--user") options.users.push_back(parseUserSpec(value()));
        else if (option == "--users-file") {
            auto fromFile = loadUsersFile(value());
            options.users.insert(options.users.end(), fromFile.begin(), fromFile.end());
        } else if (option == "--load-balance") parseLoadBalanceTarget(value(), options);
        else if (option == "--protocol-version") options.protocolVersion = parseProtocolVersion(value());
        else if (option == "--server-version") options.serverVersion = value();
        else if (option == "--password-policy") options.passwordPolicy = parsePolicy(value());
        else if (option == "--message-log") options.messageLog = value();
        else if (option == "--fault-close-after-rows") options.faults.closeAfterRows = toNumber(value(), option);
        else if (option == "--fault-delay-ms") options.faults.delayMs = static_cast<int>(toNumber(value(), option));
        else if (option == "--fault-malformed") options.faults.malformedMessage = true;
        else if (option == "--fault-copy-foreign-file") options.faults.copyForeignFile = value();
        else if (option == "--ssl-cert") options.tls.certFile = value();
        else if (option == "--ssl-key") options.tls.keyFile = value();
        else if (option == "--ssl-client-ca") options.tls.clientCaFile = value();
        else throw std::invalid_argument("unknown option " + option);
    }
    if (options.backendConninfo.empty()) throw std::invalid_argument("--backend is required");
    // True when exactly one of the two is given; both missing is valid and leaves TLS off.
    if (options.tls.certFile.empty() != options.tls.keyFile.empty())
        throw std::invalid_argument("--ssl-cert and --ssl-key go together");
    // 0x30000 is 3.0 in packed form. A bare "3" therefore fails here, since without a dot it means
    // the number 3.
    if (options.protocolVersion < 0x30000) throw std::invalid_argument("--protocol-version must be 3.0 or more");
    return options;
}

}  // namespace testserver
