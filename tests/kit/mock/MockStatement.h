#pragma once

#include "DSIStatement.h"
#include "MockDataEngine.h"

namespace KitMock {

class MockStatement : public Kit::DSIStatement {
public:
    explicit MockStatement(Kit::IConnection* connection) : Kit::DSIStatement(connection, true) {}

    Kit::IDataEngine* CreateDataEngine() override { return new MockDataEngine(this); }
};

} // namespace KitMock
