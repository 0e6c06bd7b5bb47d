#pragma once

#include "KResultColumns.h"

#include <cstdint>
#include <string>
#include <vector>

struct pg_column_info;

namespace Kestova {

class KPGDescribeResult;
struct KSettings;

// The columns of one row description as the kit reads them, with the server type of each column's
// cells. Its columns never change once built, so the result sets of statements that the server
// describes alike share one list: the kit then finds the same list again and keeps what it
// derived from it (the row descriptor's records, the cells' values and their converters). Base
// column names, which a rename may change meanwhile, are looked up by each result set that takes
// the list for itself (KColumnView).
class KColumnList {
public:
    // No columns.
    KColumnList();
    // Records what the list is built from; the result set that builds it adds the columns.
    KColumnList(const KPGDescribeResult& description, const KSettings& settings);
    KColumnList(const KColumnList&) = delete;
    KColumnList& operator=(const KColumnList&) = delete;

    // Whether the list was built from a description of the same columns under the same settings.
    bool IsBuiltFrom(const KPGDescribeResult& description, const KSettings& settings) const;

    KResultColumns& Columns() { return m_columns; }
    // By column (from 0), the server type of its cells.
    std::vector<uint64_t>& TypeOids() { return m_typeOids; }

private:
    // What a column's description says, as far as its column in the kit depends on it.
    struct ColumnSource {
        std::string name;
        std::string tableName;
        std::string schemaName;
        uint64_t tableOid;
        int columnNumber;
        uint64_t typeOid;
        int32_t typeModifier;
        bool nullable;
        bool identity;
    };
    static ColumnSource SourceOf(const pg_column_info& column);
    static bool IsSame(const ColumnSource& source, const pg_column_info& column);

    KResultColumns m_columns;
    std::vector<uint64_t> m_typeOids;
    std::vector<ColumnSource> m_sources;
    // The connection's settings the columns depend on.
    std::string m_catalogName;
    bool m_threePartNaming;
    bool m_columnsAsChar;
    bool m_isJetClient;
};

} // namespace Kestova
