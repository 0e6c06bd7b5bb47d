/*
 * Passes its driver to the kit's environment base and adds only connection creation.
 */
#pragma once

#include "DSIEnvironment.h"

namespace KitMock {

class MockEnvironment : public Kit::DSIEnvironment {
public:
    explicit MockEnvironment(Kit::IDriver* driver) : Kit::DSIEnvironment(driver) {}

    Kit::IConnection* CreateConnection() override;
};

} // namespace KitMock
