#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <libpq-fe.h>

namespace testserver {

class BackendError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Owns a PGresult.
struct ResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;

// One session's connection to the backing PostgreSQL, set up so that values come back in the
// text forms the Kestova client reads.
class BackendSession {
public:
    using NoticeSink = std::function<void(const PGresult*)>;

    // user and database are the client's login, which the dialect's USER() and DBNAME() answer.
    // Throws BackendError when the database cannot be reached.
    BackendSession(const std::string& conninfo, const std::string& timezone, const std::string& user,
                   const std::string& database);
    ~BackendSession();
    BackendSession(const BackendSession&) = delete;
    BackendSession& operator=(const BackendSession&) = delete;

    PGconn* raw() const { return conn_; }
    void setNoticeSink(NoticeSink sink) { noticeSink_ = std::move(sink); }
    // A cancel handle for another thread; the caller owns it.
    PGcancel* newCancelHandle() const { return PQgetCancel(conn_); }
    // 'I', 'T' or 'E' for the ready-for-query message.
    char transactionIndicator() const;
    bool idle() const { return PQtransactionStatus(conn_) == PQTRANS_IDLE; }

    // Runs a statement of the server's own and waits for its result.
    ResultPtr exec(const std::string& sql);

    // A unique name for the next PostgreSQL prepared statement of this session.
    std::string nextStatementName();

private:
    static void receiveNotice(void* arg, const PGresult* notice);

    PGconn* conn_;
    NoticeSink noticeSink_;
    int statementCounter_ = 0;
};

}  // namespace testserver
