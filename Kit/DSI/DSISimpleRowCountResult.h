#pragma once
// A result that is only a row count, possibly filled in after execution.

#include "IResult.h"

namespace Kit {

class DSISimpleRowCountResult : public IResult {
public:
    // DSI_ROW_COUNT_UNKNOWN until the count is known.
    explicit DSISimpleRowCountResult(std::uint64_t rowCount) : m_rowCount(rowCount) {}

    void SetRowCount(std::uint64_t rowCount) { m_rowCount = rowCount; }
    void SetSearchedChange(bool searched) { m_searchedChange = searched; }

    DSIResultType GetResultType() override { return DSI_ROW_COUNT; }
    bool HasRowCount() override { return m_rowCount != DSI_ROW_COUNT_UNKNOWN; }
    std::uint64_t GetRowCount() override { return m_rowCount; }
    bool IsSearchedChange() override { return m_searchedChange; }
    IColumns* GetSelectColumns() override { return nullptr; }
    bool Move(DSIDirection, std::int64_t) override { return false; }
    bool RetrieveData(std::uint16_t, SqlData*, std::int64_t, std::int64_t) override { return false; }
    void CloseCursor() override {}

private:
    std::uint64_t m_rowCount;
    bool m_searchedChange = false;
};

}  // namespace Kit
