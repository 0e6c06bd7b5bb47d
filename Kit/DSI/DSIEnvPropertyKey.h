/*
 * Keys for looking up environment properties, such as the application's ODBC version.
 */
#pragma once

#include <cstdint>

namespace Kit {

enum DSIEnvPropertyKey : int32_t {
    DSI_ENV_OUTPUT_NTS = 1,
    DSI_ENV_MAX_DRIVER_CONNECTIONS = 2,
    DSI_ENV_ODBC_VERSION = 3
};

}  // namespace Kit
