#include "BackendSession.h"

namespace testserver {
namespace {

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

void BackendSession::receiveNotice(void* arg, const PGresult* notice) {
    auto* self = static_cast<BackendSession*>(arg);
    if (self->noticeSink_) self->noticeSink_(notice);
}

}  // namespace testserver
