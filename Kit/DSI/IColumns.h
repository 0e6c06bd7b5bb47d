#pragma once
// The columns of a result: each one's SQL type and its descriptive metadata.

#include "DSIColumnMetadata.h"
#include "SqlTypeMetadata.h"

#include <cstdint>

namespace Kit {

class IWarningListener;

class IColumn {
public:
    virtual ~IColumn() = default;

    virtual SqlTypeMetadata* GetMetadata() = 0;
    virtual const DSIColumnMetadata& GetColumnMetadata() = 0;
};

class IColumns {
public:
    virtual ~IColumns() = default;

    virtual std::uint16_t GetColumnCount() = 0;
    // Column index from 0; null past the last column.
    virtual IColumn* GetColumn(std::uint16_t index) = 0;
    // A number that no other column list, nor this one once its columns change, has in this
    // process: a description taken under the same number still holds. 0 makes no such promise.
    virtual std::uint64_t GetDescriptionStamp() { return 0; }
    // The name of the table column that column `index` reads (SQL_DESC_BASE_COLUMN_NAME): empty
    // for an expression or where it cannot be known, and then with a warning saying why. Asked
    // only when an application asks for it, so a driver may look it up then. Here: the column's
    // name.
    virtual WString GetBaseColumnName(std::uint16_t index, IWarningListener& /*warnings*/)
    {
        IColumn* column = GetColumn(index);
        return column == nullptr ? WString("") : column->GetColumnMetadata().m_name;
    }
};

}  // namespace Kit
