#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <libpq-fe.h>

namespace testserver {

// Where a result column comes from, as the backing database's catalog tells.
struct ColumnOrigin {
    uint32_t declaredType = 0;
    bool notNull = false;
    bool identity = false;
    std::string schema;
    std::string table;
};

// The server's own connection to the backing database: what it sets up there at start and
// what it looks up about tables on behalf of every session.
//
// Kestova types PostgreSQL has no type for exist as domains ("binary" and long_varbinary over
// bytea). PostgreSQL describes a domain column by its base type, so the declared type of a
// table column comes from the catalog, together with its table, schema and NOT NULL flag.
class BackendCatalog {
public:
    // Connects, creates the domains when missing and learns their OIDs, and creates the system
    // catalog views and the dialect's scalar functions; throws on failure.
    explicit BackendCatalog(const std::string& conninfo);
    ~BackendCatalog();
    BackendCatalog(const BackendCatalog&) = delete;
    BackendCatalog& operator=(const BackendCatalog&) = delete;

    // PostgreSQL domain OID -> Kestova type OID.
    const std::map<uint32_t, uint32_t>& domains() const { return domains_; }
    // Nothing when the column is not visible to the server's connection (yet).
    std::optional<ColumnOrigin> columnOrigin(uint32_t tableOid, int column);

private:
    void createDomains();
    void createSystemObjects();

    PGconn* conn_;
    std::map<uint32_t, uint32_t> domains_;
    std::mutex mutex_;
    std::map<std::pair<uint32_t, int>, ColumnOrigin> origins_;
};

}  // namespace testserver
