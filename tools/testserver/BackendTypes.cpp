/*
 * Creates a bytea domain for each entry of kDomains and maps its PostgreSQL OID to a Kestova type
 * OID, then answers what type a table column was declared with. The map is filled in the
 * constructor only. Lookups share one connection and one cache, both guarded by the mutex, and a
 * found type is kept for the object's life.
 */
#include "BackendTypes.h"

#include <stdexcept>
#include <string>

#include "BackendSession.h"
#include "TypeMapping.h"

namespace testserver {
namespace {

struct Domain {
    const char* name;
    uint32_t kestovaOid;
};
const Domain kDomains[] = {{"binary", kestova_oid::Binary}, {"long_varbinary", kestova_oid::LongVarbinary}};

void run(PGconn* conn, const std::string& sql) {
    ResultPtr result(PQexec(conn, sql.c_str()));
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("backing database: " + std::string(PQresultErrorMessage(result.get())));
}

}  // namespace

BackendTypes::BackendTypes(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message lives in the connection, so it is copied before PQfinish frees it.
        std::string reason = PQerrorMessage(conn_);
        PQfinish(conn_);
        throw std::runtime_error("cannot reach the backing database: " + reason);
    }
    for (const auto& domain : kDomains) {
        // Several servers may share one database and start together.
        run(conn_, std::string("DO $$BEGIN CREATE DOMAIN public.\"") + domain.name +
                       "\" AS bytea; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END$$");
        // The inner quotes make the name an identifier exactly as written, and the cast to oid
        // yields its number.
        std::string lookup = std::string("SELECT 'public.\"") + domain.name + "\"'::regtype::oid";
        ResultPtr result(PQexec(conn_, lookup.c_str()));
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
            PQfinish(conn_);
            throw std::runtime_error("cannot find the domain " + std::string(domain.name));
        }
        domains_[static_cast<uint32_t>(std::stoul(PQgetvalue(result.get(), 0, 0)))] = domain.kestovaOid;
    }
}

BackendTypes::~BackendTypes() { PQfinish(conn_); }

uint32_t BackendTypes::declaredType(uint32_t tableOid, int column) {
    // One PGconn cannot be used by two threads at once, so the lock also spans the query.
    std::lock_guard<std::mutex> lock(mutex_);
    auto key = std::make_pair(tableOid, column);
    auto it = declared_.find(key);
    if (it != declared_.end()) return it->second;
    std::string table = std::to_string(tableOid), number = std::to_string(column);
    const char* params[] = {table.c_str(), number.c_str()};
    ResultPtr result(PQexecParams(conn_, "SELECT atttypid FROM pg_attribute WHERE attrelid = $1 AND attnum = $2", 2,
                                  nullptr, params, nullptr, nullptr, 0));
    // 0 is no valid type OID, so it can stand for unknown: a failed query and a missing column
    // both leave it and are not cached.
    uint32_t type = 0;
    if (PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 1)
        type = static_cast<uint32_t>(std::stoul(PQgetvalue(result.get(), 0, 0)));
    // A table not yet visible here (created in an open transaction) is asked again next time.
    if (type != 0) declared_[key] = type;
    return type;
}

}  // namespace testserver
