#pragma once

#include "IColumns.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kit {
class ILogger;
}

namespace Kestova {

class KResultColumns;
struct KSettings;

// The columns one result set shows the kit: those of a column list that result sets of statements
// described alike share, with the base column names looked up for this result set alone, so a
// name once answered stays its answer whatever other result sets take the list meanwhile.
class KColumnView : public Kit::IColumns {
public:
    KColumnView(KSettings* settings, Kit::ILogger* log, KResultColumns& columns);

    // Shows columns, with no base column name looked up yet.
    void Show(KResultColumns& columns);

    std::uint16_t GetColumnCount() override;
    Kit::IColumn* GetColumn(std::uint16_t index) override;
    std::uint64_t GetDescriptionStamp() override;
    // Looked up on the server for every column at the first call. "" for an expression; "" with a
    // warning saying why while the server cannot be asked (another result still arriving on the
    // connection, a transaction an error has aborted): a later call asks again.
    Kit::WString GetBaseColumnName(std::uint16_t index, Kit::IWarningListener& warnings) override;

private:
    // False, with why in reason, when the server did not answer the query.
    bool LookUpBaseColumnNames(std::string& reason);
    void ReportNotLookedUp(std::uint16_t index, const std::string& reason, Kit::IWarningListener& warnings) const;

    KSettings* m_settings; // not owned
    Kit::ILogger* m_log;
    KResultColumns* m_columns; // not owned
    // One per column once looked up, "" for an expression; empty before.
    std::vector<std::string> m_baseColumnNames;
};

} // namespace Kestova
