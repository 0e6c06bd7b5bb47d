#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <libpq-fe.h>

namespace testserver {

// Kestova types PostgreSQL has no type for. They exist in the backing database as domains
// ("binary" and long_varbinary over bytea); PostgreSQL describes a domain column by its base
// type, so the declared type of a table column is looked up in the catalog.
class BackendTypes {
public:
    // Connects, creates the domains when missing and learns their OIDs; throws on failure.
    explicit BackendTypes(const std::string& conninfo);
    ~BackendTypes();
    BackendTypes(const BackendTypes&) = delete;
    BackendTypes& operator=(const BackendTypes&) = delete;

    // PostgreSQL domain OID -> Kestova type OID.
    const std::map<uint32_t, uint32_t>& domains() const { return domains_; }
    // The declared type of a table column, 0 when unknown.
    uint32_t declaredType(uint32_t tableOid, int column);

private:
    PGconn* conn_;
    std::map<uint32_t, uint32_t> domains_;
    std::mutex mutex_;
    std::map<std::pair<uint32_t, int>, uint32_t> declared_;
};

}  // namespace testserver
