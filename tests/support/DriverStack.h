#pragma once
// A driver and environment of the kit's base classes, enough to build the driver's connections
// on without loading the driver.

#include "DSIDriver.h"
#include "DSIEnvironment.h"
#include "DSILog.h"
#include "KConnection.h"

class TestDriver : public Kit::DSIDriver {
public:
    Kit::IEnvironment* CreateEnvironment() override { return nullptr; }
    Kit::ILogger* GetDriverLog() override { return &m_log; }
    Kit::UtilityFactory* CreateUtilityFactory() override { return nullptr; }

private:
    Kit::DSILog m_log{"kestova_driver.log"};
};

class TestEnvironment : public Kit::DSIEnvironment {
public:
    TestEnvironment() : Kit::DSIEnvironment(&m_driver) {}
    Kit::IConnection* CreateConnection() override { return new Kestova::KConnection(this); }

private:
    TestDriver m_driver;
};
