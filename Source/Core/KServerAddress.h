#pragma once

#include <string>
#include <vector>

namespace Kestova {

// One server to try when connecting.
struct KServerAddress {
    std::string host;
    std::string port;

    // An empty port leaves the client library its default; any other must name a port.
    bool HasUsablePort() const;

    bool operator==(const KServerAddress& other) const { return host == other.host && port == other.port; }
};

// The backup nodes of a "BackupServerNode" value, in order: the value split at every comma, empty
// pieces dropped, blanks kept. A piece is a host, host:port, an IPv6 address or [IPv6 address]:port;
// a node without a port of its own uses the primary port.
std::vector<KServerAddress> ParseBackupServerNodes(const std::string& nodes, const std::string& primaryPort);

} // namespace Kestova
