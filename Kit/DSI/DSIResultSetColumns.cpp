#include "DSIResultSetColumns.h"

namespace Kit {

DSIResultSetColumn::DSIResultSetColumn(std::unique_ptr<SqlTypeMetadata> type,
                                       std::unique_ptr<DSIColumnMetadata> metadata)
    : m_type(std::move(type)), m_metadata(std::move(metadata))
{
}

void DSIResultSetColumns::AddColumn(std::unique_ptr<IColumn> column)
{
    m_columns.push_back(std::move(column));
}

IColumn* DSIResultSetColumns::GetColumn(std::uint16_t index)
{
    return index < m_columns.size() ? m_columns[index].get() : nullptr;
}

}  // namespace Kit
