/*
 * Keeps a table origin beside each of the kit's result columns and builds from these origins one
 * catalog query.
 */
#include "KResultColumns.h"

#include <map>
#include <utility>

namespace Kestova {

void KResultColumns::AddColumn(std::unique_ptr<Kit::IColumn> column, uint64_t tableOid, int columnNumber)
{
    // Both lists grow by one in step, so that an index names the same column in each.
    Kit::DSIResultSetColumns::AddColumn(std::move(column));
    m_origins.push_back({tableOid, columnNumber});
}

// Each table once: "(oid = 16385 and attnum in (1, 3)) or (oid = ...)".
std::string KResultColumns::LookUpQuery() const
{
    std::map<uint64_t, std::string> numbersByTable;
    for (const Origin& origin : m_origins) {
        if (origin.tableOid != 0) {
            std::string& numbers = numbersByTable[origin.tableOid];
            // A table column read twice is listed twice, which the in-list tolerates.
            numbers += (numbers.empty() ? "" : ", ") + std::to_string(origin.columnNumber);
        }
    }
    std::string query = "select oid, attnum, attname from ks_columns where ";
    const char* separator = "";
    for (const auto& [table, numbers] : numbersByTable) {
        query += separator;
        query += "(oid = " + std::to_string(table) + " and attnum in (" + numbers + "))";
        separator = " or ";
    }
    return query;
}

} // namespace Kestova
