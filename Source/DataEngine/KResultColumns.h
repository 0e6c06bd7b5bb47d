#pragma once

#include "DSIResultSetColumns.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova {

// The columns of a result set, each with the table column it reads as the server's row description
// names it: the table's OID and the column's number in that table. The table columns' names are
// looked up on the server only when an application first asks for one (KColumnView).
class KResultColumns : public Kit::DSIResultSetColumns {
public:
    struct Origin {
        uint64_t tableOid;
        int columnNumber;
    };

    // tableOid 0: the column reads no table column (an expression).
    void AddColumn(std::unique_ptr<Kit::IColumn> column, uint64_t tableOid, int columnNumber);

    bool ReadsTableColumn(uint16_t index) const { return index < m_origins.size() && m_origins[index].tableOid != 0; }
    // By column (from 0).
    const std::vector<Origin>& Origins() const { return m_origins; }
    // The query whose rows (table OID, column number, name) name every table column read. Needs a
    // column that reads one.
    std::string LookUpQuery() const;

private:
    std::vector<Origin> m_origins;
};

} // namespace Kestova
