#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

namespace bench {

// One connection and one statement through the driver manager. Any failed call throws
// std::runtime_error carrying the call's name and its diagnostic records.
class OdbcSession {
public:
    explicit OdbcSession(const std::string& connectionString);
    struct SharedConnection {
        const OdbcSession& owner;
    };
    // A statement of its own on another session's connection, which must outlive it.
    explicit OdbcSession(SharedConnection shared);
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;

    SQLHSTMT Statement() const { return m_stmt; }
    void SetAutocommit(bool on);
    void Commit();
    void ExecDirect(const std::string& sql);
    // Checks a statement call's return code; SQL_NO_DATA counts as success.
    void Check(SQLRETURN rc, const char* call) const;

private:
    void CheckHandle(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* call) const;

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    bool m_ownsConnection = true;
};

}  // namespace bench
