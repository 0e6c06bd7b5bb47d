/*
 * Carries one client library connection from Setup through the setters and Connect to the
 * statements, until Close, a failed login or the destructor frees it. The Execute family returns
 * results for the caller to inspect, while Parse, Prepare and PrepareAndExecute throw when the
 * server reports failure. Notices come in through a callback, wait in m_notices and leave through
 * PostAndClearNotices. One thread is expected to drive the connection; m_cancelMutex guards the
 * cancel handle, which another thread may be using.
 */
#include "KPGConnection.h"

#include "ErrorException.h"
#include "ILogger.h"
#include "IWarningListener.h"
#include "KConstants.h"
#include "KText.h"

#include <cstring>

namespace Kestova {

namespace {

// Ignored by the client library in the buffer-limited mode every connection runs in.
constexpr uint64_t ROW_LIMIT = 300;
constexpr int CANCEL_ERROR_BUFFER_SIZE = 100;
// More warnings than this help nobody, and a server that floods notices must not grow the
// process until the statement or the login ends.
constexpr size_t MAX_KEPT_NOTICES = 1000;

// Passing a null pointer to "%s" is undefined, and the host or port may be unset.
const char* OrNull(const char* text) { return text ? text : "null"; }

} // namespace

KPGConnection::KPGConnection() : m_copyChannel(nullptr), m_copyResult(nullptr, nullptr), m_conn(nullptr), m_log(nullptr), m_errorText(""),
    m_cancel(nullptr), m_copyCancelled(false), m_loginWaitExpired(false)
{
}

KPGConnection::~KPGConnection()
{
    // The log is not owned here and may go away before this object, so it is detached before the
    // teardown.
    m_log = nullptr;
    CloseCopyChannel();
    Finish();
}

void KPGConnection::Finish()
{
    {
        // Cancel holds this mutex for its whole exchange, so the handle is not freed under it; a
        // Cancel that comes later finds null. Freeing null is harmless in libpq, which lets the
        // destructor run Finish again after Close.
        std::lock_guard<std::mutex> lock(m_cancelMutex);
        PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    PQfinish(m_conn);
    m_conn = nullptr;
}

void KPGConnection::Setup(const std::string& host, const std::string& port, const std::string& database,
                          const std::string& user, const std::string& password)
{
    // An earlier connection must have been closed by now, since m_conn is overwritten here without
    // being freed.
    m_conn = PQcreateConn(host.c_str(), port.c_str(), "", "", database.c_str(), user.c_str(), password.c_str(),
                          nullptr);
    // Registered before the login so that notices sent during it are collected too. The library
    // keeps this pointer, which stays valid because the class cannot be copied.
    PQsetNoticeReceiver(m_conn, KPGConnection_ODBCNoticeReceiver, this);
    PQsetClientType(m_conn, CLIENT_TYPE_BUFFER_LIMITED);
}

// These setters act on the client connection itself, so Setup must have run. Their values go when
// Finish frees it, and a new Setup means applying them again, for instance for the next node.
void KPGConnection::SetSessionLabel(const std::string& label) { PQsetSessionLabel(m_conn, label.c_str()); }
void KPGConnection::SetSSLMode(const std::string& mode) { PQsetSslmode(m_conn, mode.c_str()); }
void KPGConnection::SetSSLClientCaFile(const std::string& path) { PQsetSslClientCaFile(m_conn, path.c_str()); }
void KPGConnection::SetSSLClientCertFile(const std::string& path) { PQsetSslClientCertFile(m_conn, path.c_str()); }
void KPGConnection::SetSSLClientKeyFile(const std::string& path) { PQsetSslClientKeyFile(m_conn, path.c_str()); }
void KPGConnection::SetKerberosServiceName(const std::string& name)
{
    PQsetKerberosServiceName(m_conn, name.c_str());
}
void KPGConnection::SetKerberosHostName(const std::string& name) { PQsetKerberosHostName(m_conn, name.c_str()); }
void KPGConnection::SetProtocolVersion(const std::string& version)
{
    PQsetProtocolVersion(m_conn, version.c_str());
}
void KPGConnection::SetClientType(const std::string& type) { PQsetClientTypeName(m_conn, type.c_str()); }
void KPGConnection::SetClientVersion(const std::string& version) { PQsetClientVersion(m_conn, version.c_str()); }
void KPGConnection::SetConnectionLoadBalancing(int enabled) { PQsetConnectionLoadBalancing(m_conn, enabled); }
void KPGConnection::SetPreferredAddressFamily(const std::string& family)
{
    PQsetPreferredAddressFamily(m_conn, family.c_str());
}
void KPGConnection::SetConnectTimeout(int seconds) { PQsetConnectTimeout(m_conn, seconds); }
void KPGConnection::SetWaitTimeout(int seconds) { PQsetWaitTimeout(m_conn, seconds); }

bool KPGConnection::TakeWaitExpired()
{
    // A failed login frees its client connection, so Connect keeps that expiry in
    // m_loginWaitExpired; otherwise the live connection is asked.
    const bool expired = m_loginWaitExpired || PQtakeWaitExpired(m_conn) != 0;
    m_loginWaitExpired = false;
    return expired;
}

void KPGConnection::SetDisableCopyLocal(bool disabled) { PQsetCopyLocalDisabled(m_conn, disabled ? 1 : 0); }
void KPGConnection::SetResultBufferSize(uint32_t size)
{
    PQsetClientResultBufferLimit(m_conn, static_cast<int>(size));
}
void KPGConnection::SetClientLocale(const std::string& locale) { PQsetClientLocale(m_conn, locale.c_str()); }

bool KPGConnection::Connect()
{
    m_errorText = Kit::WString("");
    if (m_conn != nullptr) {
        PQloginConn(m_conn);
    }
    // Logged before the outcome is judged, so that a failed attempt at a balancing target is
    // recorded as well.
    LogLoadBalancing();

    const pg_result* answer = PQgetCurrentResult(m_conn);
    if (m_conn != nullptr && PQstatus(m_conn) != CONN_PHASE_BAD) {
        // The handle is stored under the mutex because Cancel may read it from another thread.
        std::lock_guard<std::mutex> lock(m_cancelMutex);
        m_cancel = PQgetCancel(m_conn);
        return true;
    }
    // Must be taken before Finish, which frees the connection that holds it.
    m_loginWaitExpired = PQtakeWaitExpired(m_conn) != 0;

    // The server's answer belongs to the client connection, which is freed below: copy what the
    // diagnostic needs first.
    m_errorText = ToWideText(PQerrorMessage(m_conn));
    // This state only reaches the log: without an answer the method returns false below and throws
    // nothing.
    std::string sqlState = "08001";
    int nativeCode = 0;
    if (answer != nullptr) {
        const char* field = PQresultErrorField(answer, 'C');
        // An answer without an SQLSTATE leaves the string empty, which selects the general connect
        // error further down.
        sqlState = field ? field : "";
        nativeCode = ReadNativeErrorCode(answer);
    }
    if (LogsWarnings()) {
        m_log->LogWarning("Kestova", "KPGConnection", "Connect",
                          "Connection failed, error state is: %s, error code: %d, message: %s", sqlState.c_str(),
                          nativeCode, m_errorText.GetAsAnsiString().c_str());
    }
    // From here on answer points to freed memory. Only its being null or not may be tested; the
    // rest comes from sqlState, nativeCode and m_errorText.
    CloseCopyChannel();
    Finish();

    if (answer == nullptr) {
        if (LogsWarnings()) {
            m_log->LogWarning("Kestova", "KPGConnection", "Connect", "Check server/network/firewall settings");
        }
        return false;
    }
    if (sqlState.empty()) {
        throw Kit::ErrorException(Kit::DIAG_GENERAL_ERROR, K_COMPONENT_ID, K_CONNECT_FAILED_MSGID(), {m_errorText});
    }
    // Two states are mapped to the kit's own diagnostics; others keep the server's code. For
    // example, 28000 becomes DIAG_INVALID_AUTH_SPEC, while 28P01 matches neither test and is
    // thrown as 28P01.
    if (sqlState.compare(0, 5, "28000") == 0) {
        throw Kit::ErrorException(false, Kit::DIAG_INVALID_AUTH_SPEC, nativeCode, m_errorText);
    }
    if (sqlState.compare(0, 5, "08004") == 0) {
        throw Kit::ErrorException(false, Kit::DIAG_SERVER_REJECTED_CONN, nativeCode, m_errorText);
    }
    throw Kit::ErrorException(false, Kit::SQLState(sqlState), nativeCode, m_errorText);
}

void KPGConnection::Close()
{
    CloseCopyChannel();
    Finish();
}

bool KPGConnection::LogsWarnings() const { return m_log != nullptr && m_log->GetLogLevel() >= Kit::LOG_WARNING; }

void KPGConnection::LogLoadBalancing() const
{
    // The null test comes first so that the library is asked only about a connection that exists.
    if (m_conn == nullptr || !PQconnectionLoadBalancingEnabled(m_conn) || !LogsWarnings()) {
        return;
    }
    // Codes 1 and 2 share one message, as do 3 and 5; a code not listed writes nothing.
    switch (PQconnectionLoadBalancingAttempted(m_conn)) {
    case 0:
        m_log->LogWarning("Kestova", "KPGConnection", "Connect", "Connection load balancing not attempted");
        break;
    case 1:
    case 2:
        m_log->LogWarning("Kestova", "KPGConnection", "Connect", "Server declines connection load balancing");
        break;
    case 3:
    case 5:
        m_log->LogWarning("Kestova", "KPGConnection", "Connect", "Client declines connection load balancing");
        break;
    case 4:
        m_log->LogWarning("Kestova", "KPGConnection", "Connect", "Connected to load balance target %s at port %s",
                          OrNull(PQhost(m_conn)), OrNull(PQport(m_conn)));
        break;
    case 6:
        m_log->LogWarning("Kestova", "KPGConnection", "Connect",
                          "Connection to load balance target %s at port %s failed", OrNull(PQhost(m_conn)),
                          OrNull(PQport(m_conn)));
        break;
    default:
        break;
    }
}

// A missing connection also reads as bad here, which is why IsLost tests m_conn itself before
// calling this.
ConnectionPhase KPGConnection::GetStatus() const { return m_conn ? PQstatus(m_conn) : CONN_PHASE_BAD; }

std::string KPGConnection::GetErrorMessage() const
{
    const char* text = PQerrorMessage(m_conn);
    // Copied because the library's text belongs to the connection and a later call may replace it.
    return text ? std::string(text) : std::string();
}

const char* KPGConnection::GetParameterStatus(const char* name) const { return PQparameterStatus(m_conn, name); }

void KPGConnection::Cancel()
{
    // Zero-filled, so it is a valid empty string even if the library writes no reason.
    char errorBuffer[CANCEL_ERROR_BUFFER_SIZE] = {};
    int delivered;
    {
        std::lock_guard<std::mutex> lock(m_cancelMutex);
        // Uses only the handle made at login, not m_conn. With a null handle, before login or
        // after Finish, libpq reports failure, so the caller gets the exception below.
        delivered = PQcancel(m_cancel, errorBuffer, sizeof errorBuffer);
    }
    if (!delivered) {
        throw Kit::ErrorException(Kit::DIAG_SERVER_DECLINED_CANCEL, K_COMPONENT_ID, K_CANCEL_ERROR_MSGID(),
                                  {ToWideText(errorBuffer)});
    }
}

// A failed statement does not throw here; the caller has to check the status of the returned
// result.
KPGResult KPGConnection::Execute(const std::string& text) { return KPGResult(m_conn, PQexec(m_conn, text.c_str())); }

KPGResult KPGConnection::SetConnSettings(const std::string& text) { return Execute(text); }

KPGResult KPGConnection::ExecuteLarge(const std::string& text)
{
    return KPGResult(m_conn, PQexecLarge(m_conn, text.c_str(), nullptr, ROW_LIMIT));
}

KPGResult KPGConnection::ExecuteLargeAfterParse(const std::string& text)
{
    return KPGResult(m_conn, PQexecLargeFirst(m_conn, text.c_str(), nullptr, ROW_LIMIT));
}

KPGResult KPGConnection::ExecutePrepared(const std::string& planName, int count, const uint64_t* types,
                                         const char* const* values, const int* lengths, const int* chunkCounts,
                                         const int* const* chunkLengths, const int* formats)
{
    return KPGResult(m_conn, PQexecPreparedLargeWithTypesFirst(m_conn, planName.c_str(), count, types, values,
                                                               lengths, chunkCounts, chunkLengths, formats, 0,
                                                               nullptr, ROW_LIMIT));
}

KPGResult KPGConnection::CreateResult() { return KPGResult(m_conn, nullptr); }

KPGDescribeResult KPGConnection::Parse(const std::string& text)
{
    pg_result* result = PQparse(m_conn, text.c_str());
    // No result means no SQLSTATE to pass on, so FailureState decides: 08S01 if the session is
    // lost, otherwise HY000.
    if (result == nullptr) {
        throw Kit::ErrorException(FailureState(), K_COMPONENT_ID, K_PREPARE_ERROR_MSGID(),
                                  {ToWideText(PQerrorMessage(m_conn))});
    }
    KPGDescribeResult parsed(m_conn, result);
    // Only a fatal error throws; a result with another status goes back to the caller.
    if (parsed.GetResultStatus() == PGRES_FATAL_ERROR) {
        ThrowStatementError(parsed, K_EXECUTION_ERROR_MSGID());
    }
    return parsed;
}

KPGDescribeResult KPGConnection::Prepare(const std::string& planName, const std::string& text)
{
    // Naming no parameter types leaves the server to infer them. The describe request that follows
    // is a second exchange and fetches what it settled on.
    KPGDescribeResult prepared(m_conn, PQprepare(m_conn, planName.c_str(), text.c_str(), 0, nullptr));
    if (prepared.GetResultStatus() != PGRES_COMMAND_OK) {
        ThrowStatementError(prepared, K_PREPARE_ERROR_MSGID());
    }
    KPGDescribeResult description(m_conn, PQdescribePrepared(m_conn, planName.c_str()));
    if (description.GetResultStatus() != PGRES_COMMAND_OK) {
        ThrowStatementError(description, K_PREPARE_ERROR_MSGID());
    }
    return description;
}

KPGDescribeResult KPGConnection::PrepareAndExecute(const std::string& planName, const std::string& text)
{
    KPGDescribeResult description(m_conn, PQprepareAndExecute(m_conn, planName.c_str(), text.c_str(), ROW_LIMIT));
    // Judges the preparation only. An error raised while the statement runs appears in the result
    // ReadExecution returns, which callers must check separately.
    if (description.GetResultStatus() != PGRES_COMMAND_OK) {
        ThrowStatementError(description, K_PREPARE_ERROR_MSGID());
    }
    return description;
}

KPGResult KPGConnection::ReadExecution() { return KPGResult(m_conn, PQgetNextResult(m_conn, nullptr)); }

void KPGConnection::ThrowStatementError(const KPGDescribeResult& failed, const Kit::WString& messageKey) const
{
    const Kit::WString text = ToWideText(failed.GetResultErrorText(PQerrorMessage(m_conn)).c_str());
    // With an SQLSTATE, the server's state, code and text are thrown unchanged and messageKey goes
    // unused: 42601 stays 42601. Without one, the text is placed in the driver's message for that
    // key.
    const char* sqlState = failed.GetResultErrorField('C');
    if (sqlState != nullptr) {
        throw Kit::ErrorException(false, Kit::SQLState(sqlState), failed.GetResultErrorCode(), text);
    }
    throw Kit::ErrorException(FailureState(), K_COMPONENT_ID, messageKey, {text});
}

void KPGConnection::SendClosePrepared(const std::string& planName) { PQsendClosePrepared(m_conn, planName.c_str()); }

int KPGConnection::SendErrorMessage(const char* file, int line, const char* function, const char* message)
{
    return PQsendErrorMsg(m_conn, file, line, function, message);
}

void KPGConnection::addNotice(const char* text, int nativeCode)
{
    // Keeps the earliest notices: once 1000 are waiting, the next is dropped, until
    // PostAndClearNotices empties the list.
    if (m_notices.size() >= MAX_KEPT_NOTICES) {
        return;
    }
    // A std::string must not be built from null, so a notice without text is kept as an empty one.
    m_notices.emplace_back(text ? text : "", nativeCode);
}

int KPGConnection::PostAndClearNotices(Kit::IWarningListener* listener)
{
    int posted = 0;
    // The listener is used without a test and must not be null when notices are waiting. The list
    // has no lock, so call this from the thread that drives the connection.
    for (const auto& [text, nativeCode] : m_notices) {
        listener->PostWarning(Kit::ErrorException(true, Kit::DIAG_GENERAL_WARNING, nativeCode, ToWideText(text.c_str())),
                              Kit::DIAG_GENERAL_WARNING);
        ++posted;
    }
    // Emptied after posting, so a notice is not posted again with the next statement.
    m_notices.clear();
    return posted;
}

void KPGConnection_ODBCNoticeReceiver(void* argument, const pg_result* notice)
{
    // The argument is the object Setup registered. libpq frees the notice after this returns, so
    // addNotice stores a copy of its text.
    static_cast<KPGConnection*>(argument)->addNotice(PQresultErrorMessage(notice), ReadNativeErrorCode(notice));
}

} // namespace Kestova
