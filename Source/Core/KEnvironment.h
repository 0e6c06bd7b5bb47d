#pragma once

#include "DSIEnvironment.h"

namespace Kestova {

// The object behind an environment handle: creates the connections.
class KEnvironment : public Kit::DSIEnvironment {
public:
    explicit KEnvironment(Kit::IDriver* driver);

    Kit::IConnection* CreateConnection() override;
};

} // namespace Kestova
