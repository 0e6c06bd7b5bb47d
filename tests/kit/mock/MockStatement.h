#pragma once

#include "DSIStatement.h"
#include "MockDataEngine.h"

#include <functional>

namespace KitMock {

class MockStatement : public Kit::DSIStatement {
public:
    explicit MockStatement(Kit::IConnection* connection) : Kit::DSIStatement(connection, true) {}
    ~MockStatement() override
    {
        if (onDestroy) {
            onDestroy();
        }
    }

    Kit::IDataEngine* CreateDataEngine() override { return new MockDataEngine(this); }

    // Called as each mock statement goes, for tests that act while the kit frees statements.
    static inline std::function<void()> onDestroy;
};

} // namespace KitMock
