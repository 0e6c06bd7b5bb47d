#pragma once
// The kit's column and column list: a column owns its type and its metadata, the
// list owns its columns.

#include "IColumns.h"

#include <memory>
#include <vector>

namespace Kit {

class DSIResultSetColumn : public IColumn {
public:
    DSIResultSetColumn(std::unique_ptr<SqlTypeMetadata> type, std::unique_ptr<DSIColumnMetadata> metadata);

    SqlTypeMetadata* GetMetadata() override { return m_type.get(); }
    const DSIColumnMetadata& GetColumnMetadata() override { return *m_metadata; }

private:
    std::unique_ptr<SqlTypeMetadata> m_type;
    std::unique_ptr<DSIColumnMetadata> m_metadata;
};

class DSIResultSetColumns : public IColumns {
public:
    void AddColumn(std::unique_ptr<IColumn> column);

    std::uint16_t GetColumnCount() override { return static_cast<std::uint16_t>(m_columns.size()); }
    IColumn* GetColumn(std::uint16_t index) override;

private:
    std::vector<std::unique_ptr<IColumn>> m_columns;
};

}  // namespace Kit
