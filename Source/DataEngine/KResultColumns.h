#pragma once

#include "DSIResultSetColumns.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kit {
class ILogger;
}

namespace Kestova {

struct KSettings;

// The columns of a result set, each with the table column it reads as the server's row description
// names it: the table's OID and the column's number in that table. The table columns' names are
// looked up on the server only when an application first asks for one, for every column of the
// result in one query, and then kept.
class KResultColumns : public Kit::DSIResultSetColumns {
public:
    KResultColumns(KSettings* settings, Kit::ILogger* log);

    // tableOid 0: the column reads no table column (an expression).
    void AddColumn(std::unique_ptr<Kit::IColumn> column, uint64_t tableOid, int columnNumber);

    // "" for an expression, and while the server cannot be asked (another result still arriving
    // on the connection, a failed transaction): a later call asks again.
    Kit::WString GetBaseColumnName(uint16_t index) override;

private:
    struct Origin {
        uint64_t tableOid;
        int columnNumber;
    };

    // Needs a column that reads a table column.
    std::string LookUpQuery() const;
    // False, with the reason logged, when the server did not answer the query.
    bool LookUpBaseColumnNames();

    KSettings* m_settings; // not owned
    Kit::ILogger* m_log;
    std::vector<Origin> m_origins;
    // One per column once looked up, "" for an expression; empty before.
    std::vector<std::string> m_baseColumnNames;
};

} // namespace Kestova
