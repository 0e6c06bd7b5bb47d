#pragma once
// Statement attributes the kit keeps in the statement's property map.

#include <cstdint>

namespace Kit {

enum DSIStmtPropertyKey : int32_t {
    DSI_STMT_ASYNC_ENABLE = 1,
    DSI_STMT_CONCURRENCY = 2,
    DSI_STMT_CURSOR_SCROLLABLE = 3,
    DSI_STMT_CURSOR_SENSITIVITY = 4,
    DSI_STMT_CURSOR_TYPE = 5,
    DSI_STMT_KEYSET_SIZE = 6,
    DSI_STMT_MAX_LENGTH = 7,
    DSI_STMT_MAX_ROWS = 8,
    DSI_STMT_METADATA_ID = 9,
    DSI_STMT_NOSCAN = 10,
    DSI_STMT_QUERY_TIMEOUT = 11,
    DSI_STMT_RETRIEVE_DATA = 12,
    DSI_STMT_SIMULATE_CURSOR = 13,
    DSI_STMT_USE_BOOKMARKS = 14,
    DSI_STMT_CURSOR_NAME = 15
};

}  // namespace Kit
