#pragma once
// One result of an execution: a row count, or rows read forward one at a time
// with their cells retrieved column by column.

#include "IColumns.h"
#include "SqlData.h"

#include <cstdint>

namespace Kit {

enum DSIResultType : int32_t {
    DSI_ROW_COUNT = 0,
    DSI_RESULT_SET = 1,
};

enum DSIDirection : int32_t {
    DSI_DIRECTION_NEXT = 1,
};

// A row count that is not known (yet).
constexpr std::uint64_t DSI_ROW_COUNT_UNKNOWN = ~static_cast<std::uint64_t>(0);

class IResult {
public:
    virtual ~IResult() = default;

    virtual DSIResultType GetResultType() = 0;
    virtual bool HasRowCount() = 0;
    virtual std::uint64_t GetRowCount() = 0;
    // The count of a searched UPDATE or DELETE: when it changed no row, an ODBC 3 application is
    // answered SQL_NO_DATA.
    virtual bool IsSearchedChange() { return false; }
    // The columns of a result set; null for a row count.
    virtual IColumns* GetSelectColumns() = 0;

    // Makes the next row current (the first call the first row); false after the last.
    virtual bool Move(DSIDirection direction, std::int64_t offset) = 0;
    // Fills data with the current row's value of column (from 0): for character
    // and binary values the bytes from offset on, at most maxSize of them (-1:
    // all). True when bytes remain beyond those delivered. data comes marked not NULL
    // (the caller reuses it from row to row); a NULL cell marks it NULL.
    virtual bool RetrieveData(std::uint16_t column, SqlData* data, std::int64_t offset, std::int64_t maxSize) = 0;
    // Ends reading; later rows are discarded.
    virtual void CloseCursor() = 0;
};

}  // namespace Kit
