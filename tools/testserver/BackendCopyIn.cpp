#include "BackendCopyIn.h"

#include "ProtocolLayout.h"
#include "QuerySession.h"

namespace testserver {
namespace {

std::string primaryMessage(const PGresult* result, PGconn* conn) {
    const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return message ? message : PQerrorMessage(conn);
}

}  // namespace

void BackendCopyIn::start(const std::string& prefix) {
    // PQexec stops at the COPY's start; a failing prefix statement is the result it returns.
    ResultPtr result(PQexec(conn_, (prefix + command_).c_str()));
    // A COPY that does not even start (no such table, a bad column) fails the statement.
    if (PQresultStatus(result.get()) != PGRES_COPY_IN) throw SqlError(errorFieldsOf(result.get()));
    open_ = true;
}

void BackendCopyIn::put(const char* data, size_t size) {
    // Refused once PostgreSQL has stopped the COPY: the reason waits in its result.
    if (size > 0 && PQputCopyData(conn_, data, static_cast<int>(size)) != 1 &&
        PQstatus(conn_) == CONNECTION_BAD)
        throw BackendError(PQerrorMessage(conn_));
}

bool BackendCopyIn::finish(int64_t& loaded, std::string& reason) {
    open_ = false;
    if (PQputCopyEnd(conn_, nullptr) != 1 && PQstatus(conn_) == CONNECTION_BAD)
        throw BackendError(PQerrorMessage(conn_));
    bool ok = false;
    ResultPtr failed;
    while (PGresult* raw = PQgetResult(conn_)) {
        ResultPtr result(raw);
        ok = PQresultStatus(raw) == PGRES_COMMAND_OK;
        if (ok) loaded = std::stoll(PQcmdTuples(raw));
        else if (!failed) failed = std::move(result);
    }
    if (!failed) {
        reason.clear();
        return ok;
    }
    // A COPY that was stopped (a cancel, a timeout, a shutdown, the session's end) refused no row:
    // the load ends with it instead of going through the rows again.
    const char* state = PQresultErrorField(failed.get(), PG_DIAG_SQLSTATE);
    if (PQstatus(conn_) == CONNECTION_BAD || state == nullptr || std::string(state).compare(0, 2, "57") == 0)
        throw SqlError(errorFieldsOf(failed.get()));
    reason = primaryMessage(failed.get(), conn_);
    return false;
}

void BackendCopyIn::abort() {
    if (!open_) return;
    open_ = false;
    PQputCopyEnd(conn_, "load abandoned");
    while (PGresult* raw = PQgetResult(conn_)) PQclear(raw);
}

}  // namespace testserver
