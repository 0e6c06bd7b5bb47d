#pragma once

#include "DSIStatement.h"
#include "DriverStack.h"
#include "KConnection.h"
#include "KPQResultSet.h"
#include "KSqlDataFactory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

// A statement of the kit's own, for the objects that only need one to hang on a connection.
class TestStatement : public Kit::DSIStatement {
public:
    explicit TestStatement(Kit::IConnection* connection) : Kit::DSIStatement(connection, true) {}
    Kit::IDataEngine* CreateDataEngine() override { return nullptr; }
};

// A connection with an open session on the test server (scripts/testserver-up) and a statement
// on it; skipped without the server. The session is opened straight through the connection's
// client wrapper, so nothing but the wire is set up.
class SessionTest : public testing::Test {
protected:
    static std::string Env(const char* name)
    {
        const char* value = std::getenv(name);
        return value ? value : "";
    }

    void SetUp() override
    {
        if (Env("KESTOVA_TEST_PORT").empty() || Env("KESTOVA_TEST_PASSWORD").empty()) {
            GTEST_SKIP() << "no test server (eval \"$(scripts/testserver-up)\")";
        }
        m_connection = std::make_unique<Kestova::KConnection>(&m_environment);
        Wire().Setup(Env("KESTOVA_TEST_HOST"), Env("KESTOVA_TEST_PORT"), "kestova", "md5_user",
                     Env("KESTOVA_TEST_PASSWORD"));
        Wire().SetSSLMode("disable");
        ASSERT_TRUE(Wire().Connect()) << Wire().GetErrorMessage();
        // Character columns as narrow text, so cells read back as plain bytes.
        Settings().m_columnsAsChar = true;
        m_statement = std::make_unique<TestStatement>(m_connection.get());
    }

    void TearDown() override
    {
        m_statement.reset();
        m_connection.reset();
    }

    Kestova::KSettings& Settings() { return m_connection->GetSettings(); }
    Kestova::KPGConnection& Wire() { return Settings().m_pgConnection; }

    // Small parts: a result is handed over each time about 64 KiB of rows have arrived.
    void UseSmallParts() { Wire().SetResultBufferSize(1); }

    // The text of a cell of the current row; "<null>" for NULL.
    static std::string Cell(Kestova::KPQResultSet& resultSet, uint16_t column)
    {
        Kit::SqlTypeMetadata* type = resultSet.GetSelectColumns()->GetColumn(column)->GetMetadata();
        std::unique_ptr<Kit::SqlData> value = Kestova::KSqlDataFactory().CreateNewSqlData(type);
        resultSet.RetrieveData(column, value.get(), 0, -1);
        if (value->IsNull()) {
            return "<null>";
        }
        return std::string(static_cast<const char*>(value->GetBuffer()), value->GetLength());
    }

    TestEnvironment m_environment;
    std::unique_ptr<Kestova::KConnection> m_connection;
    std::unique_ptr<Kit::IStatement> m_statement;
};
