#pragma once
// A catalog function's result: the columns of its table, named as the
// application's ODBC version names them, each cell read from the driver's
// metadata source by the column's tag.

#include "CatalogResultShapes.h"
#include "DSIMetadataSource.h"
#include "DSIResultSetColumns.h"
#include "IResult.h"

#include <memory>

namespace Kit {

class DSIMetadataResult : public IResult {
public:
    DSIMetadataResult(DSIMetadataTableID tableId, std::unique_ptr<DSIMetadataSource> source, bool odbc2Names);

    DSIResultType GetResultType() override { return DSI_RESULT_SET; }
    bool HasRowCount() override { return false; }
    std::uint64_t GetRowCount() override { return DSI_ROW_COUNT_UNKNOWN; }
    IColumns* GetSelectColumns() override { return &m_columns; }
    bool Move(DSIDirection direction, std::int64_t offset) override;
    bool RetrieveData(std::uint16_t column, SqlData* data, std::int64_t offset, std::int64_t maxSize) override;
    void CloseCursor() override;

private:
    const std::vector<CatalogColumn>& m_shape;
    std::unique_ptr<DSIMetadataSource> m_source;
    DSIResultSetColumns m_columns;
};

}  // namespace Kit
