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
    // Prepares a statement and waits for the outcome. The DEALLOCATE of the plans retired since
    // the last prepare travels behind it in the same exchange.
    ResultPtr prepare(const std::string& name, const std::string& text, const std::vector<uint32_t>& types);
    // A plan nobody uses any more; it is deallocated with the next prepare (or the session's end),
    // so that a client's close costs no exchange with PostgreSQL of its own.
    void retire(std::string name) { retired_.push_back(std::move(name)); }

private:
    static void receiveNotice(void* arg, const PGresult* notice);
    ResultPtr prepareWithRetiredDeallocated(const std::string& name, const std::string& text,
                                            const std::vector<uint32_t>& types);
    ResultPtr nextCommandResult();

    PGconn* conn_;
    NoticeSink noticeSink_;
    int statementCounter_ = 0;
    std::vector<std::string> retired_;
};

}  // namespace testserver
