/*
 * Keeps one connection to the backing database, first to create the domains, views and functions
 * the server relies on, then to answer where a result column comes from. The constructor does the
 * set-up in that order and fails as a whole if a step fails. Afterwards the domain map is no
 * longer written, while columnOrigin() shares the connection and its cache among callers under one
 * mutex.
 */
#include "BackendCatalog.h"

#include <stdexcept>
#include <string>

#include "BackendSession.h"
#include "CatalogViews.h"
#include "ScalarFunctions.h"
#include "TypeMapping.h"

namespace testserver {
namespace {

struct Domain {
    const char* name;
    uint32_t kestovaOid;
};
const Domain kDomains[] = {{"binary", kestova_oid::Binary}, {"long_varbinary", kestova_oid::LongVarbinary}};

// PQexec gives back the last result of a script and stops at the first statement that fails, so
// this one check covers SQL of several statements.
ResultPtr run(PGconn* conn, const std::string& sql) {
    ResultPtr result(PQexec(conn, sql.c_str()));
    ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("backing database: " + std::string(PQresultErrorMessage(result.get())));
    return result;
}

}  // namespace

BackendCatalog::BackendCatalog(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here.
    try {
        if (PQstatus(conn_) != CONNECTION_OK)
            throw std::runtime_error("cannot reach the backing database: " + std::string(PQerrorMessage(conn_)));
        createDomains();
        createSystemObjects();
    } catch (...) {
        PQfinish(conn_);
        throw;
    }
}

BackendCatalog::~BackendCatalog() { PQfinish(conn_); }

void BackendCatalog::createDomains() {
    for (const auto& domain : kDomains) {
        // Several servers may share one database and start together.
        run(conn_, std::string("DO $$BEGIN CREATE DOMAIN public.\"") + domain.name +
                       "\" AS bytea; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END$$");
        // The cast to oid gives the number as text instead of the type's name; if it is 16400 for
        // the first domain, domains_[16400] becomes kestova_oid::Binary.
        ResultPtr oid = run(conn_, std::string("SELECT 'public.\"") + domain.name + "\"'::regtype::oid");
        domains_[static_cast<uint32_t>(std::stoul(PQgetvalue(oid.get(), 0, 0)))] = domain.kestovaOid;
    }
}

void BackendCatalog::createSystemObjects() {
    // Servers starting together on one database take turns: replacing the same view or function
    // at once fails.
    run(conn_, "BEGIN");
    // COMMIT releases this lock. If a step before it throws, the constructor closes the
    // connection, which rolls back and releases it too.
    run(conn_, "SELECT pg_advisory_xact_lock(20061)");
    run(conn_, catalogViewsSql());
    run(conn_, scalarFunctionsSql());
    run(conn_, "COMMIT");
}

std::optional<ColumnOrigin> BackendCatalog::columnOrigin(uint32_t tableOid, int column) {
    // Held through the query as well, because a PGconn cannot serve two threads at once.
    std::lock_guard<std::mutex> lock(mutex_);
    auto key = std::make_pair(tableOid, column);
    auto it = origins_.find(key);
    if (it != origins_.end()) return it->second;
    std::string table = std::to_string(tableOid), number = std::to_string(column);
    const char* params[] = {table.c_str(), number.c_str()};
    ResultPtr result(PQexecParams(conn_,
                                  "SELECT a.atttypid, a.attnotnull, a.attidentity <> '', n.nspname, c.relname "
                                  "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                  "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE a.attrelid = $1 AND a.attnum = $2",
                                  2, nullptr, params, nullptr, nullptr, 0));
    // A table not visible here yet (created in an open transaction) is asked about again next time.
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1) return std::nullopt;
    ColumnOrigin origin;
    origin.declaredType = static_cast<uint32_t>(std::stoul(PQgetvalue(result.get(), 0, 0)));
    origin.notNull = PQgetvalue(result.get(), 0, 1)[0] == 't';
    origin.identity = PQgetvalue(result.get(), 0, 2)[0] == 't';
    origin.schema = PQgetvalue(result.get(), 0, 3);
    origin.table = PQgetvalue(result.get(), 0, 4);
    origins_[key] = origin;
    return origin;
}

}  // namespace testserver
