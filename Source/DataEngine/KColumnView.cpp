/*
 * Presents a shared column list to the kit and adds base column names kept for this view alone.
 * Counts, columns and the description stamp are passed on from the list. The first request for a
 * table column's name queries the server for all of them; later requests read the kept names until
 * Show switches lists. A failed query becomes a warning and an empty name.
 */
#include "KColumnView.h"

#include "ErrorException.h"
#include "ILogger.h"
#include "IWarningListener.h"
#include "KConstants.h"
#include "KResultColumns.h"
#include "KSettings.h"

#include <cstdlib>

namespace Kestova {

KColumnView::KColumnView(KSettings* settings, Kit::ILogger* log, KResultColumns& columns)
    : m_settings(settings), m_log(log), m_columns(&columns)
{
}

void KColumnView::Show(KResultColumns& columns)
{
    m_columns = &columns;
    // The kept names are indexed by the former list's columns; emptying them also makes the next
    // request query again.
    m_baseColumnNames.clear();
}

std::uint16_t KColumnView::GetColumnCount() { return m_columns->GetColumnCount(); }

Kit::IColumn* KColumnView::GetColumn(std::uint16_t index) { return m_columns->GetColumn(index); }

std::uint64_t KColumnView::GetDescriptionStamp() { return m_columns->GetDescriptionStamp(); }

Kit::WString KColumnView::GetBaseColumnName(std::uint16_t index, Kit::IWarningListener& warnings)
{
    if (!m_columns->ReadsTableColumn(index)) {
        return Kit::WString("");
    }
    if (m_baseColumnNames.empty()) {
        std::string reason;
        bool found = false;
        try {
            found = LookUpBaseColumnNames(reason);
        } catch (const Kit::ErrorException& error) {
            // An exception ends like a refused query: its text becomes the warning's reason, and
            // the caller still gets an empty name.
            reason = error.GetMessageKeyOrText().GetAsUTF8();
        }
        if (!found) {
            ReportNotLookedUp(index, reason, warnings);
            return Kit::WString("");
        }
    }
    return Kit::WString(m_baseColumnNames[index]);
}

void KColumnView::ReportNotLookedUp(std::uint16_t index, const std::string& reason,
                                    Kit::IWarningListener& warnings) const
{
    if (m_log->GetLogLevel() >= Kit::LOG_WARNING) {
        m_log->LogWarning("Kestova", "KColumnView", "GetBaseColumnName", "Base column names not looked up: %s",
                          reason.c_str());
    }
    // Index counts from 0 but the warning's column from 1, so index 0 is reported as column 1.
    const Kit::ErrorException warning(Kit::DIAG_GENERAL_WARNING, K_COMPONENT_ID, K_BASE_COLUMN_NAME_UNKNOWN_MSGID(),
                                      {Kit::WString(reason)}, -1, index + 1);
    warnings.PostWarning(warning, Kit::DIAG_GENERAL_WARNING);
}

bool KColumnView::LookUpBaseColumnNames(std::string& reason)
{
    const std::vector<KResultColumns::Origin>& origins = m_columns->Origins();
    // Filled locally and moved to the member only after the last part, so a failure midway leaves
    // the member empty and a later call retries.
    std::vector<std::string> names(origins.size());
    KPGResult result = m_settings->m_pgConnection.Execute(m_columns->LookUpQuery());
    for (;;) {
        const ExecStatusType status = result.GetResultStatus();
        if (status != PGRES_TUPLES_OK && status != PGRES_PARTIAL_RESULT && status != PGRES_FINAL_RESULT) {
            reason = result.GetResultErrorText(m_settings->m_pgConnection.GetErrorMessage());
            return false;
        }
        for (int row = 0; row < result.GetNumberOfTuples(); ++row) {
            const uint64_t table = std::strtoull(result.GetCellValue(row, 0), nullptr, 10);
            const int number = static_cast<int>(std::strtol(result.GetCellValue(row, 1), nullptr, 10));
            // No break at a match: a table column selected twice has two origins, and both take
            // the name. An origin that no row matches keeps "".
            for (size_t i = 0; i < origins.size(); ++i) {
                if (origins[i].tableOid == table && origins[i].columnNumber == number) {
                    names[i] = result.GetCellValue(row, 2);
                }
            }
        }
        if (status != PGRES_PARTIAL_RESULT) {
            break;
        }
        // Each further part has its own status, checked again at the top of the loop.
        result.FetchMore();
    }
    m_baseColumnNames = std::move(names);
    return true;
}

} // namespace Kestova
