#pragma once

#include "DiagState.h"
#include "Errors/ClientException.h"
#include "KPGDescribeResult.h"
#include "KPGResult.h"
#include "MessageType.h"
#include "WString.h"
#include "libpq-fe.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Protocol {
class ByteBuffer;
class ClientFile;
class Connection;
}

namespace Kit {
class ILogger;
class IWarningListener;
}

namespace Kestova {

// The driver's one door to the client library: sets a client connection up, connects it, runs
// statements on it and cancels them, and turns server failures into ErrorException. Notices the
// server sends are collected and later posted as warnings.
class KPGConnection {
public:
    KPGConnection();
    virtual ~KPGConnection();

    KPGConnection(const KPGConnection&) = delete;
    KPGConnection& operator=(const KPGConnection&) = delete;

    // Creates the client connection for one server address, in the buffer-limited result mode.
    void Setup(const std::string& host, const std::string& port, const std::string& database,
               const std::string& user, const std::string& password);

    // Before Connect.
    void SetSessionLabel(const std::string& label);
    void SetSSLMode(const std::string& mode);
    void SetSSLClientCaFile(const std::string& path);
    void SetSSLClientCertFile(const std::string& path);
    void SetSSLClientKeyFile(const std::string& path);
    void SetKerberosServiceName(const std::string& name);
    void SetKerberosHostName(const std::string& name);
    void SetProtocolVersion(const std::string& version);
    // The startup parameter client_type, not the result mode.
    void SetClientType(const std::string& type);
    void SetClientVersion(const std::string& version);
    void SetConnectionLoadBalancing(int enabled);
    void SetPreferredAddressFamily(const std::string& family);
    // Bounds the login, in seconds; 0 leaves the client library's default.
    void SetConnectTimeout(int seconds);

    // After Connect.
    void SetDisableCopyLocal(bool disabled);
    void SetResultBufferSize(uint32_t size);
    // Bounds every wait for the server, in seconds (0: none); one that runs out ends the session.
    void SetWaitTimeout(int seconds);
    // Whether a wait for the server (of the last login or later) ran out since the last call.
    bool TakeWaitExpired();
    // Runs a statement on the server; its failure is not reported.
    void SetClientLocale(const std::string& locale);

    // True when connected; false when no server answered (the caller may try its next node), with
    // the reason in GetErrorText. Throws ErrorException when a server answered with an error.
    bool Connect();

    // Closes the COPY LOCAL channel and the client connection; Setup may follow for a new session.
    void Close();
    bool HasClientConnection() const { return m_conn != nullptr; }

    ConnectionPhase GetStatus() const;
    // True once the client library has given a session up: the server closed it or a read or
    // write failed. Nothing sent on it reaches a server any more. False without a session.
    bool IsLost() const { return m_conn != nullptr && GetStatus() == CONN_PHASE_BAD; }
    // True without a session, once the client library has given it up, or when the socket shows
    // at once that the server has closed it; asks the server nothing.
    bool IsDead() const { return PQconnectionDead(m_conn) != 0; }
    // The state of a failure the server gave no SQLSTATE for: a lost connection is a
    // communication link failure (08S01), anything else a general error (HY000).
    Kit::DiagState FailureState() const
    {
        return IsLost() ? Kit::DIAG_COMM_LINK_FAILURE : Kit::DIAG_GENERAL_ERROR;
    }
    std::string GetErrorMessage() const;
    const char* GetParameterStatus(const char* name) const;
    // The client library's error text of the last failed Connect.
    const Kit::WString& GetErrorText() const { return m_errorText; }

    // Asks the server, over a socket of its own, to cancel the running statement. Safe from any
    // thread while another one drives the connection.
    void Cancel();
    // Ends the running COPY LOCAL's reading and writing of client files, where no answer of the
    // server reaches it (a FIFO nobody feeds, an endless device). Safe from any thread.
    void CancelCopy() { m_copyCancelled = true; }
    // Before the next statement: a cancel of an earlier one does not reach it.
    void ClearCopyCancel() { m_copyCancelled = false; }

    KPGResult Execute(const std::string& text);
    KPGResult SetConnSettings(const std::string& text);
    KPGResult ExecuteLarge(const std::string& text);
    KPGResult ExecuteLargeAfterParse(const std::string& text);
    KPGResult ExecutePrepared(const std::string& planName, int count, const uint64_t* types,
                              const char* const* values, const int* lengths, const int* chunkCounts,
                              const int* const* chunkLengths, const int* formats);
    // An empty result on this connection, to read further results into.
    KPGResult CreateResult();

    KPGDescribeResult Parse(const std::string& text);
    KPGDescribeResult Prepare(const std::string& planName, const std::string& text);
    // Prepares, describes and runs a text without parameters in one exchange: gives the description
    // and leaves the execution's results for ReadExecution; fails as Prepare, with nothing run.
    KPGDescribeResult PrepareAndExecute(const std::string& planName, const std::string& text);
    // The first result of the execution PrepareAndExecute sent.
    KPGResult ReadExecution();
    void SendClosePrepared(const std::string& planName);
    int SendErrorMessage(const char* file, int line, const char* function, const char* message);

    // Posts each collected notice as a 01000 warning, in arrival order; returns how many.
    int PostAndClearNotices(Kit::IWarningListener* listener);

    void SetLog(Kit::ILogger* log) { m_log = log; }

    // The result of the running COPY LOCAL statement, kept here for the streaming code.
    KPGResult& GetCopyResult() { return m_copyResult; }
    // Opens the channel of a COPY LOCAL exchange for the copy result. The statement is the text the
    // application sent: the channel lets the server reach only the client files it names.
    void OpenCopyChannel(const std::string& statement);
    void CloseCopyChannel();
    // Null when no COPY LOCAL exchange runs.
    Protocol::Connection* GetCopyChannel() const { return m_copyChannel; }

    // Serves the server's file requests on the open copy channel until the load ends, then waits
    // for the final result, which stays with the copy result.
    void ExecuteCopy();
    // After the load: the statement's final result replaces the copy result.
    void WaitForCopyResult();
    // The next result of the statement after a COPY LOCAL exchange.
    KPGResult ReadResult();

private:
    friend void KPGConnection_ODBCNoticeReceiver(void* argument, const pg_result* notice);

    void addNotice(const char* text, int nativeCode);
    // Streams the client file the server asked for.
    void SendClientFile(const std::string& name) const;
    // Ends the current file's batch and appends the server's answers to the client files it names.
    // A file that cannot be written stops the writing, not the reading: the rest of the answer is
    // read and dropped, so that the exchange stays in step, and the failure is returned.
    std::optional<ClientException> FinishCopyBatch() const;
    // Ends the load after a batch whose answer could not be written, given the server's next
    // message; throws the failure, telling what became of the load's rows.
    [[noreturn]] void FailLoad(const ClientException& failure, MessageType next, int32_t length);
    bool LogsWarnings() const;
    void LogLoadBalancing() const;
    [[noreturn]] void ThrowStatementError(const KPGDescribeResult& failed, const Kit::WString& messageKey) const;
    // Frees the client connection and the cancel handle made for it.
    void Finish();

    Protocol::Connection* m_copyChannel;
    KPGResult m_copyResult;
    pg_conn* m_conn;
    std::vector<std::pair<std::string, int>> m_notices;
    Kit::ILogger* m_log;
    Kit::WString m_errorText;
    // Made at login, so that Cancel never reads the client connection another thread drives.
    std::mutex m_cancelMutex;
    pg_cancel_handle* m_cancel;
    std::atomic<bool> m_copyCancelled;
    bool m_loginWaitExpired;
};

// The client library's notice receiver: collects the notice on the KPGConnection it is given.
void KPGConnection_ODBCNoticeReceiver(void* argument, const pg_result* notice);

// Fills the buffer's free space from the file, stopping at a full buffer or at end of file.
void readBinary(Protocol::ClientFile& file, Protocol::ByteBuffer& buffer);

} // namespace Kestova
