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

// Columns are only added, never changed once added, so a new stamp on each addition covers every
// change. Neither copied nor moved: two lists would share a stamp.
class DSIResultSetColumns : public IColumns {
public:
    DSIResultSetColumns();
    DSIResultSetColumns(const DSIResultSetColumns&) = delete;
    DSIResultSetColumns& operator=(const DSIResultSetColumns&) = delete;

    void AddColumn(std::unique_ptr<IColumn> column);

    std::uint16_t GetColumnCount() override { return static_cast<std::uint16_t>(m_columns.size()); }
    IColumn* GetColumn(std::uint16_t index) override;
    std::uint64_t GetDescriptionStamp() override { return m_stamp; }

private:
    std::vector<std::unique_ptr<IColumn>> m_columns;
    std::uint64_t m_stamp;
};

}  // namespace Kit
