/*
 * Turns the text of a backup server list into host and port pairs and checks whether a port can be
 * used. The list is cut at commas, and the number of colons in a piece decides how it is read.
 */
#include "KServerAddress.h"

#include "libpq-fe.h"

#include <algorithm>

namespace Kestova {

namespace {

// Two or more colons: an IPv6 address, bare or in brackets with an optional port after them.
KServerAddress ParseIPv6Node(const std::string& piece, const std::string& primaryPort)
{
    const size_t open = piece.find('[');
    const size_t close = piece.find(']');
    // Without a bracket pair that encloses something, the whole piece is the host, since its last
    // colon may belong to the address.
    if (open == std::string::npos || close == std::string::npos || open + 1 >= piece.size() || open >= close) {
        return {piece, primaryPort};
    }
    const std::string host = piece.substr(open + 1, close - open - 1);
    // For "[::1]:5433", close is 4, so the host is "::1" and the port "5433"; "[::1]:" has nothing
    // after the colon and takes the primary port.
    if (close + 2 < piece.size() && piece[close + 1] == ':') {
        return {host, piece.substr(close + 2)};
    }
    return {host, primaryPort};
}

KServerAddress ParseNode(const std::string& piece, const std::string& primaryPort)
{
    if (std::count(piece.begin(), piece.end(), ':') >= 2) {
        return ParseIPv6Node(piece, primaryPort);
    }
    const size_t colon = piece.rfind(':');
    if (colon == std::string::npos) {
        return {piece, primaryPort};
    }
    return {piece.substr(0, colon), piece.substr(colon + 1)};
}

} // namespace

bool KServerAddress::HasUsablePort() const { return port.empty() || PQportNumber(port.c_str()) > 0; }

std::vector<KServerAddress> ParseBackupServerNodes(const std::string& nodes, const std::string& primaryPort)
{
    std::vector<KServerAddress> addresses;
    size_t start = 0;
    while (start <= nodes.size()) {
        size_t comma = nodes.find(',', start);
        if (comma == std::string::npos) {
            comma = nodes.size();
        }
        if (comma > start) {
            addresses.push_back(ParseNode(nodes.substr(start, comma - start), primaryPort));
        }
        // Moves past the comma; after the last piece start becomes size + 1, which ends the loop.
        start = comma + 1;
    }
    return addresses;
}

} // namespace Kestova
