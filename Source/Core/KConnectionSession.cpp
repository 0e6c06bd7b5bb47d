/*
 * Carries connection attributes and transaction commands to the server and closes the session at
 * the end. An attribute set before there is a session waits in m_pendingProperties; with a
 * session, it is first applied by a SET statement if it has one, and stored only when that
 * succeeds. These statements, COMMIT and ROLLBACK all run through ExecuteSimpleQuery, which ends
 * an open load first and turns a failure into an exception under the caller's message.
 * Disconnecting ends the load too, but only logs an ErrorException from it.
 */
#include "KConnection.h"

#include "DSIConnPropertyKey.h"
#include "ErrorException.h"
#include "KConstants.h"
#include "KStatement.h"
#include "KText.h"

#include <memory>
#include <sqlext.h>

namespace Kestova {

namespace {

// The session statement that applies a connection attribute; null for keys and values that have none.
const char* SessionStatement(int32_t key, const Kit::AttributeData& value)
{
    switch (key) {
    case Kit::DSI_CONN_ACCESS_MODE:
        // The value is read as a number only after the key has matched, because attributes under
        // other keys may hold another type.
        switch (value.GetUInt32Value()) {
        case SQL_MODE_READ_WRITE:
            return "set session characteristics as transaction read write";
        case SQL_MODE_READ_ONLY:
            return "set session characteristics as transaction read only";
        default:
            return nullptr;
        }
    case Kit::DSI_CONN_TXN_ISOLATION:
        switch (value.GetUInt32Value()) {
        case SQL_TXN_READ_UNCOMMITTED:
            return "set session characteristics as transaction isolation level read uncommitted";
        case SQL_TXN_READ_COMMITTED:
            return "set session characteristics as transaction isolation level read committed";
        case SQL_TXN_REPEATABLE_READ:
            return "set session characteristics as transaction isolation level repeatable read";
        case SQL_TXN_SERIALIZABLE:
            return "set session characteristics as transaction isolation level serializable";
        default:
            return nullptr;
        }
    case Kit::DSI_CONN_AUTOCOMMIT:
        switch (value.GetUInt32Value()) {
        case SQL_AUTOCOMMIT_OFF:
            return "set session autocommit to off";
        case SQL_AUTOCOMMIT_ON:
            return "set session autocommit to on";
        default:
            return nullptr;
        }
    default:
        return nullptr;
    }
}

// What an error says, without the message it was given: its parameter, or its literal text.
const Kit::WString& DetailOf(const Kit::ErrorException& error)
{
    // Only the first parameter is used. The result refers into the error, so it must not outlive
    // it.
    return error.HasMessageParams() ? error.GetMessageParams().front() : error.GetMessageKeyOrText();
}

// The same failure under another message, keeping its state and native code.
Kit::ErrorException WithMessage(const Kit::ErrorException& error, const Kit::WString& messageKey)
{
    // An error carries either a custom state or a state key, and each needs its own constructor.
    Kit::ErrorException rekeyed =
        error.HasCustomState()
            ? Kit::ErrorException(error.GetCustomState(), K_COMPONENT_ID, messageKey, {DetailOf(error)})
            : Kit::ErrorException(error.GetStateKey(), K_COMPONENT_ID, messageKey, {DetailOf(error)});
    rekeyed.SetNativeErrorCode(error.GetNativeErrorCode());
    return rekeyed;
}

} // namespace

bool KConnection::HasSession() const { return m_settings.m_pgConnection.HasClientConnection(); }

// Takes ownership of the value at once, so it is freed if the statement below throws.
void KConnection::SetProperty(int32_t key, Kit::AttributeData* value)
{
    std::unique_ptr<Kit::AttributeData> owned(value);
    // Timeouts are handled apart, with or without a session, and never reach the pending map from
    // here.
    if (key == Kit::DSI_CONN_LOGIN_TIMEOUT || key == Kit::DSI_CONN_CONNECTION_TIMEOUT) {
        SetTimeoutProperty(key, std::move(owned));
        return;
    }
    // Values set during construction pass this test and are stored directly. Setting a pending key
    // again replaces the earlier value.
    if (m_isConstructed && !HasSession()) {
        m_pendingProperties[key] = std::move(owned);
        return;
    }
    // The server is asked before the value is stored, so a refused isolation level leaves the old
    // property in place.
    if (const char* sql = SessionStatement(key, *owned)) {
        ExecuteSimpleQuery(sql, K_PROPERTY_SET_FAILED_MSGID());
    }
    Kit::DSIConnection::SetProperty(key, owned.release());
}

Kit::AttributeData* KConnection::GetProperty(int32_t key)
{
    // Answered from the connection's present state, since a stored value would not notice a server
    // lost in the meantime.
    if (key == Kit::DSI_CONN_CONNECTION_DEAD) {
        return m_settings.m_pgConnection.IsDead() ? m_settings.m_trueValue : m_settings.m_falseValue;
    }
    return Kit::DSIConnection::GetProperty(key);
}

void KConnection::ExecuteSimpleQuery(const std::string& sql, const Kit::WString& messageKey)
{
    // The load ends for this statement: a COMMIT that cannot store it fails as a commit.
    try {
        m_settings.EndOpenStream();
    } catch (const Kit::ErrorException& error) {
        throw WithMessage(error, messageKey);
    }
    KPGConnection& connection = m_settings.m_pgConnection;
    const KPGResult result = connection.Execute(sql);
    // In libpq's order, the statuses up to PGRES_TUPLES_OK are an empty query, a finished command
    // and returned rows. Whatever follows counts as a failure here, including the start of a COPY.
    if (result.GetResultStatus() > PGRES_TUPLES_OK) {
        const Kit::WString text = ToWideText(result.GetResultErrorText(connection.GetErrorMessage()).c_str());
        // The field 'C' is the SQLSTATE. It is null when libpq raised the error itself, as after a
        // lost connection, and the state then comes from the connection.
        if (const char* sqlState = result.GetResultErrorField('C')) {
            throw Kit::ErrorException(Kit::SQLState(sqlState), K_COMPONENT_ID, messageKey, {text});
        }
        throw Kit::ErrorException(connection.FailureState(), K_COMPONENT_ID, messageKey, {text});
    }
    connection.PostAndClearNotices(GetWarningListener());
}

void KConnection::BeginTransaction()
{
    // The server opens a transaction by itself with the first statement when autocommit is off.
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "BeginTransaction");
}

void KConnection::Commit()
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "Commit");
    EndTransaction("COMMIT", K_ERROR_COMMIT_MSGID());
}

void KConnection::Rollback()
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "Rollback");
    EndTransaction("ROLLBACK", K_ERROR_ROLLBACK_MSGID());
}

// The flag is up exactly while the statement runs, including the end of an open load, and the
// catch lowers it again so that a failed COMMIT does not leave it set.
void KConnection::EndTransaction(const char* sql, const Kit::WString& messageKey)
{
    m_inEndTransaction = true;
    try {
        ExecuteSimpleQuery(sql, messageKey);
    } catch (...) {
        m_inEndTransaction = false;
        throw;
    }
    m_inEndTransaction = false;
}

void KConnection::Disconnect()
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "Disconnect");
    CloseSession();
    // Posted after closing, so that notices gathered while the load ended are included.
    m_settings.m_pgConnection.PostAndClearNotices(GetWarningListener());
}

// The session closes even when its stream cannot end: a lost server has nothing more to say, and
// the application must be able to disconnect from it.
void KConnection::CloseSession()
{
    try {
        m_settings.EndOpenStream();
    } catch (const Kit::ErrorException& error) {
        GetLog()->LogWarning("Kestova", "KConnection", "Disconnect", "The open bulk load could not end: %s",
                             DetailOf(error).GetAsAnsiString().c_str());
    }
    m_settings.m_pgConnection.Close();
}

Kit::ILogger* KConnection::GetLog()
{
    if (!m_log) {
        // The number is taken at the first use of the log, so file numbers follow the order of
        // first logging, not of creation.
        const uint32_t number = ++s_counter;
        m_log = std::make_unique<KLog>("kestova_odbc_conn_" + std::to_string(number) + ".log");
    }
    return m_log.get();
}

std::string KConnection::GetLocale()
{
    return "en-US";
}

bool KConnection::PromptDialog(Kit::DSIConnSettingResponseMap&, Kit::DSIConnSettingRequestMap&, void*,
                               Kit::PromptType)
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "PromptDialog");
    return false;
}

Kit::IStatement* KConnection::CreateStatement()
{
    GetLog()->LogFunctionEntrance("Kestova", "KConnection", "CreateStatement");
    return new KStatement(this);
}

} // namespace Kestova
