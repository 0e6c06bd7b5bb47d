/*
 * Hands out connections, each built with this environment as its parent.
 */
#include "MockEnvironment.h"

#include "MockConnection.h"

namespace KitMock {

Kit::IConnection* MockEnvironment::CreateConnection()
{
    return new MockConnection(this);
}

} // namespace KitMock
