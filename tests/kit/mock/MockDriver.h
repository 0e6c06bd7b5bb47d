#pragma once

#include "DSIDriver.h"
#include "MockLog.h"

namespace KitMock {

// The test driver: fixed driver properties and a vendor name, no server behind it.
class MockDriver : public Kit::DSIDriver {
public:
    MockDriver();

    Kit::IEnvironment* CreateEnvironment() override;
    Kit::ILogger* GetDriverLog() override { return &m_log; }
    Kit::UtilityFactory* CreateUtilityFactory() override;

private:
    MockLog m_log;
};

} // namespace KitMock
