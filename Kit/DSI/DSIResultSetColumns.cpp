/*
 * Builds a result's column list and gives it a new stamp on each addition, so a description taken
 * under the earlier stamp no longer matches.
 */
#include "DSIResultSetColumns.h"

#include <atomic>

namespace Kit {
namespace {

// From 1, process-wide; 2^64 stamps do not run out.
std::uint64_t NewStamp()
{
    static std::atomic<std::uint64_t> last{0};
    // fetch_add returns the old value, hence the + 1, which keeps 0 free for lists that promise
    // nothing. Relaxed order is enough because only uniqueness matters.
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

DSIResultSetColumns::DSIResultSetColumns() : m_stamp(NewStamp())
{
}

DSIResultSetColumn::DSIResultSetColumn(std::unique_ptr<SqlTypeMetadata> type,
                                       std::unique_ptr<DSIColumnMetadata> metadata)
    : m_type(std::move(type)), m_metadata(std::move(metadata))
{
}

void DSIResultSetColumns::AddColumn(std::unique_ptr<IColumn> column)
{
    m_columns.push_back(std::move(column));
    m_stamp = NewStamp();
}

IColumn* DSIResultSetColumns::GetColumn(std::uint16_t index)
{
    return index < m_columns.size() ? m_columns[index].get() : nullptr;
}

}  // namespace Kit
