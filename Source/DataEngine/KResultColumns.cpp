#include "KResultColumns.h"

#include "ErrorException.h"
#include "ILogger.h"
#include "KSettings.h"

#include <cstdlib>
#include <map>
#include <utility>

namespace Kestova {

KResultColumns::KResultColumns(KSettings* settings, Kit::ILogger* log) : m_settings(settings), m_log(log)
{
}

void KResultColumns::AddColumn(std::unique_ptr<Kit::IColumn> column, uint64_t tableOid, int columnNumber)
{
    Kit::DSIResultSetColumns::AddColumn(std::move(column));
    m_origins.push_back({tableOid, columnNumber});
}

Kit::WString KResultColumns::GetBaseColumnName(uint16_t index)
{
    if (index >= m_origins.size() || m_origins[index].tableOid == 0) {
        return Kit::WString("");
    }
    if (m_baseColumnNames.empty()) {
        try {
            if (!LookUpBaseColumnNames()) {
                return Kit::WString("");
            }
        } catch (const Kit::ErrorException& error) {
            if (m_log->GetLogLevel() >= Kit::LOG_WARNING) {
                m_log->LogWarning("Kestova", "KResultColumns", "GetBaseColumnName", "%s",
                                  error.GetMessageKeyOrText().GetAsUTF8().c_str());
            }
            return Kit::WString("");
        }
    }
    return Kit::WString(m_baseColumnNames[index]);
}

// Each table once: "(oid = 16385 and attnum in (1, 3)) or (oid = ...)".
std::string KResultColumns::LookUpQuery() const
{
    std::map<uint64_t, std::string> numbersByTable;
    for (const Origin& origin : m_origins) {
        if (origin.tableOid != 0) {
            std::string& numbers = numbersByTable[origin.tableOid];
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

bool KResultColumns::LookUpBaseColumnNames()
{
    std::vector<std::string> names(m_origins.size());
    KPGResult result = m_settings->m_pgConnection.Execute(LookUpQuery());
    for (;;) {
        const ExecStatusType status = result.GetResultStatus();
        if (status != PGRES_TUPLES_OK && status != PGRES_PARTIAL_RESULT && status != PGRES_FINAL_RESULT) {
            if (m_log->GetLogLevel() >= Kit::LOG_WARNING) {
                const std::string reason = result.GetResultErrorText(m_settings->m_pgConnection.GetErrorMessage());
                m_log->LogWarning("Kestova", "KResultColumns", "GetBaseColumnName",
                                  "Base column names not looked up: %s", reason.c_str());
            }
            return false;
        }
        for (int row = 0; row < result.GetNumberOfTuples(); ++row) {
            const uint64_t table = std::strtoull(result.GetCellValue(row, 0), nullptr, 10);
            const int number = static_cast<int>(std::strtol(result.GetCellValue(row, 1), nullptr, 10));
            for (size_t i = 0; i < m_origins.size(); ++i) {
                if (m_origins[i].tableOid == table && m_origins[i].columnNumber == number) {
                    names[i] = result.GetCellValue(row, 2);
                }
            }
        }
        if (status != PGRES_PARTIAL_RESULT) {
            break;
        }
        result.FetchMore();
    }
    m_baseColumnNames = std::move(names);
    return true;
}

} // namespace Kestova
