#pragma once
// Calling the kit's entry points directly: an ODBC 3 environment with a connection to the mock
// driver and, in KitSession, a statement.

#include "../support/DiagState.h"
#include "OdbcHeaders.h"

#include <gtest/gtest.h>

#include <string>

inline void ConnectToMock(SQLHDBC dbc)
{
    std::string text = "DRIVER=Mock;Database=d;Server=s";
    ASSERT_EQ(SQL_SUCCESS, SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr,
                                            0, nullptr, SQL_DRIVER_NOPROMPT));
}

// An environment and a connection, not yet connected.
class KitConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env));
        ASSERT_EQ(SQL_SUCCESS,
                  SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc));
    }

    // Disconnecting frees the connection's statements and descriptors.
    void TearDown() override
    {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

// A connection to the mock driver with a statement.
class KitSession : public KitConnection {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(KitConnection::SetUp());
        ASSERT_NO_FATAL_FAILURE(ConnectToMock(m_dbc));
        ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &m_stmt));
    }

    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
};
