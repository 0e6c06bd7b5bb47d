/*
 * Presents a driver's metadata source as a result set. The constructor turns the catalog table's
 * shape into column descriptions; after that, moves and closing go straight to the source, while a
 * cell request first translates the column's position into its tag. The shape and the column list
 * keep the same order, so an index means the same column in both. The shape is held by reference
 * and must outlive the result.
 */
#include "DSIMetadataResult.h"

namespace Kit {

namespace {

std::unique_ptr<IColumn> MakeColumn(const CatalogColumn& column, bool odbc2Names)
{
    auto metadata = std::make_unique<DSIColumnMetadata>();
    metadata->m_name = WString(column.NameFor(odbc2Names));
    metadata->m_label = metadata->m_name;
    metadata->m_nullable = DSI_NULLABLE;
    metadata->m_updatable = DSI_READ_ONLY;
    auto type = std::make_unique<SqlTypeMetadata>(column.sqlType, false);
    if (type->IsCharacterOrBinaryType()) {
        type->SetLengthOrIntervalPrecision(128);  // SQL identifiers' length
    }
    return std::make_unique<DSIResultSetColumn>(std::move(type), std::move(metadata));
}

}  // namespace

DSIMetadataResult::DSIMetadataResult(DSIMetadataTableID tableId, std::unique_ptr<DSIMetadataSource> source,
                                     bool odbc2Names)
    : m_shape(GetCatalogResultShape(tableId)), m_source(std::move(source))
{
    for (const CatalogColumn& column : m_shape) {
        m_columns.AddColumn(MakeColumn(column, odbc2Names));
    }
}

bool DSIMetadataResult::Move(DSIDirection direction, std::int64_t offset)
{
    return m_source->Move(direction, offset);
}

bool DSIMetadataResult::RetrieveData(std::uint16_t column, SqlData* data, std::int64_t offset, std::int64_t maxSize)
{
    // Positions count from 0: with 5 columns, 4 is the last, and 5 yields null with no bytes
    // remaining.
    if (column >= m_shape.size()) {
        data->SetNull(true);
        return false;
    }
    return m_source->GetMetadata(m_shape[column].tag, data, offset, maxSize);
}

void DSIMetadataResult::CloseCursor()
{
    m_source->CloseCursor();
}

}  // namespace Kit
