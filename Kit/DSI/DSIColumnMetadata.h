#pragma once
// What a result column says about itself beyond its type (SQLColAttribute).

#include "DSIParameterTypes.h"
#include "WString.h"

namespace Kit {

enum DSISearchable : int32_t {
    DSI_UNSEARCHABLE = 0,
    DSI_SEARCHABLE_LIKE_ONLY = 1,
    DSI_SEARCHABLE_ALL_EXCEPT_LIKE = 2,
    DSI_SEARCHABLE = 3,
};

enum DSIUpdatable : int32_t {
    DSI_READ_ONLY = 0,
    DSI_WRITE = 1,
    DSI_READWRITE_UNKNOWN = 2,
};

struct DSIColumnMetadata {
    WString m_catalogName{""};
    WString m_schemaName{""};
    WString m_tableName{""};
    WString m_name{""};
    WString m_label{""};
    // The data source's name of the column's type; empty: the kit names the SQL type.
    WString m_typeName{""};
    bool m_autoUnique = false;
    bool m_caseSensitive = false;
    bool m_unnamed = false;
    DSINullable m_nullable = DSI_NULLABLE_UNKNOWN;
    DSISearchable m_searchable = DSI_SEARCHABLE;
    DSIUpdatable m_updatable = DSI_READWRITE_UNKNOWN;
};

}  // namespace Kit
