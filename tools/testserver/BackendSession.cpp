/*
 * Opens a session's own PostgreSQL connection, fixes its settings in one batch and passes notices
 * on to a sink. Plans no longer needed collect in retired_ until the next prepare, which sends
 * their DEALLOCATE statements behind it in a pipeline and reads the results back in the order they
 * were sent. That pipeline is entered and left within one call, so exec() finds the connection in
 * its normal mode.
 */
#include "BackendSession.h"

namespace testserver {
namespace {

// PQescapeLiteral adds the surrounding quotes itself and returns memory that PQfreemem has to
// release, so the text is copied out first.
std::string quoteLiteral(PGconn* conn, const std::string& text) {
    char* quoted = PQescapeLiteral(conn, text.c_str(), text.size());
    if (quoted == nullptr) throw BackendError(PQerrorMessage(conn));
    std::string out = quoted;
    PQfreemem(quoted);
    return out;
}

}  // namespace

BackendSession::BackendSession(const std::string& conninfo, const std::string& timezone, const std::string& user,
                               const std::string& database)
    : conn_(PQconnectdb(conninfo.c_str())) {
    if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
        std::string reason = conn_ ? PQerrorMessage(conn_) : "out of memory";
        PQfinish(conn_);
        throw BackendError("could not connect to the backing database: " + reason);
    }
    // The connection keeps this pointer, so the object must stay at one address while it is open.
    PQsetNoticeReceiver(conn_, &BackendSession::receiveNotice, this);
    // Text forms as the client parses them: escaped binary, "D HH:MM:SS" intervals, ISO dates;
    // the system catalog views by their unqualified names.
    std::string setup =
        "SET bytea_output = 'escape'; SET IntervalStyle = 'sql_standard'; SET DateStyle = 'ISO, YMD';"
        "SET client_encoding = 'UTF8'; SET standard_conforming_strings = on;"
        "SET search_path = \"$user\", public, k_catalog";
    if (!timezone.empty()) setup += "; SET TimeZone = " + quoteLiteral(conn_, timezone);
    setup += "; SET kestova.login_user = " + quoteLiteral(conn_, user) +
             "; SET kestova.login_database = " + quoteLiteral(conn_, database);
    // The batch stops at a SET that fails and returns its error, so the last result speaks for
    // them all.
    ResultPtr result(PQexec(conn_, setup.c_str()));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        std::string reason = PQresultErrorMessage(result.get());
        PQfinish(conn_);
        throw BackendError("could not set up the backing session: " + reason);
    }
}

BackendSession::~BackendSession() { PQfinish(conn_); }

char BackendSession::transactionIndicator() const {
    switch (PQtransactionStatus(conn_)) {
        case PQTRANS_INTRANS: return 'T';
        case PQTRANS_INERROR: return 'E';
        default: return 'I';
    }
}

ResultPtr BackendSession::exec(const std::string& sql) { return ResultPtr(PQexec(conn_, sql.c_str())); }

std::string BackendSession::nextStatementName() { return "kestova_stmt_" + std::to_string(++statementCounter_); }

ResultPtr BackendSession::prepare(const std::string& name, const std::string& text,
                                  const std::vector<uint32_t>& types) {
    // Pipeline mode is refused while the connection is busy; the plain prepare is used then and
    // the retired names are kept.
    if (retired_.empty() || !PQenterPipelineMode(conn_))
        return ResultPtr(PQprepare(conn_, name.c_str(), text.c_str(), static_cast<int>(types.size()),
                                   types.empty() ? nullptr : types.data()));
    return prepareWithRetiredDeallocated(name, text, types);
}

// One pipeline under one sync. The prepare goes first, so that its outcome is its own; a
// DEALLOCATE that did not run (skipped after a failed prepare, refused in a failed transaction)
// stays retired for the next time.
ResultPtr BackendSession::prepareWithRetiredDeallocated(const std::string& name, const std::string& text,
                                                        const std::vector<uint32_t>& types) {
    if (!PQsendPrepare(conn_, name.c_str(), text.c_str(), static_cast<int>(types.size()),
                       types.empty() ? nullptr : types.data())) {
        // Nothing is queued yet, so the pipeline can be left at once; the caller gets an error
        // result, as from a failed prepare.
        PQexitPipelineMode(conn_);
        return ResultPtr(PQmakeEmptyPGresult(conn_, PGRES_FATAL_ERROR));
    }
    size_t queued = 0;
    while (queued < retired_.size() && PQsendQueryParams(conn_, ("DEALLOCATE " + retired_[queued]).c_str(), 0,
                                                         nullptr, nullptr, nullptr, nullptr, 0))
        ++queued;
    PQpipelineSync(conn_);
    ResultPtr prepared = nextCommandResult();
    std::vector<std::string> kept;
    for (size_t i = 0; i < retired_.size(); ++i) {
        // Only queued commands have a result to read. With three names retired and two queued, the
        // third is kept without a read, which would otherwise take the sync result.
        bool dropped = i < queued && PQresultStatus(nextCommandResult().get()) == PGRES_COMMAND_OK;
        if (!dropped) kept.push_back(std::move(retired_[i]));
    }
    retired_ = std::move(kept);
    // The sync has a result of its own with no null behind it, and PQexitPipelineMode fails while
    // results are unread.
    ResultPtr sync(PQgetResult(conn_));
    PQexitPipelineMode(conn_);
    return prepared;
}

// In a pipeline each command's results end with a null; only the first one matters here.
ResultPtr BackendSession::nextCommandResult() {
    ResultPtr first(PQgetResult(conn_));
    if (first)
        while (PGresult* more = PQgetResult(conn_)) PQclear(more);
    return first;
}

void BackendSession::receiveNotice(void* arg, const PGresult* notice) {
    auto* self = static_cast<BackendSession*>(arg);
    if (self->noticeSink_) self->noticeSink_(notice);
}

}  // namespace testserver
