#pragma once
// The driver and environment a connection object needs beneath it, and a statement above it,
// with nothing of their own, for tests that build driver objects without loading the driver.

#include "DSIDriver.h"
#include "DSIEnvironment.h"
#include "DSILog.h"
#include "DSIStatement.h"

class TestDriver : public Kit::DSIDriver {
public:
    Kit::IEnvironment* CreateEnvironment() override { return nullptr; }
    Kit::ILogger* GetDriverLog() override { return &m_log; }
    Kit::UtilityFactory* CreateUtilityFactory() override { return nullptr; }

private:
    Kit::DSILog m_log{"test_driver.log"};
};

class TestEnvironment : public Kit::DSIEnvironment {
public:
    explicit TestEnvironment(Kit::IDriver* driver) : Kit::DSIEnvironment(driver) {}
    Kit::IConnection* CreateConnection() override { return nullptr; }
};

struct DriverStack {
    TestDriver driver;
    TestEnvironment environment{&driver};
};

// A statement of the kit's own, for the objects that only need one to hang on a connection.
class TestStatement : public Kit::DSIStatement {
public:
    explicit TestStatement(Kit::IConnection* connection) : Kit::DSIStatement(connection, true) {}
    Kit::IDataEngine* CreateDataEngine() override { return nullptr; }
};
