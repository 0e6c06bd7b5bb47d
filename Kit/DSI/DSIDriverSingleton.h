#pragma once

#include "EncodingType.h"

namespace Kit {

class IDriver;
class UtilityFactory;

// The process's driver: built on the first environment allocation through the driver's
// factory, then its utility factory; the driver properties that configure the kit are read
// after both exist. Lives until the library is unloaded.
class DSIDriverSingleton {
public:
    // Builds the driver on first call; throws what the driver's start-up throws, and tries
    // again on the next call.
    static IDriver* GetDSIDriver();
    // The driver when start-up has run, else null; never starts it.
    static IDriver* GetStartedDriver();
    static UtilityFactory* GetUtilityFactory();

    // The encodings the driver declared for SQL character and wide-character data.
    static EncodingType GetSqlCharEncoding();
    static EncodingType GetSqlWCharEncoding();
};

} // namespace Kit
