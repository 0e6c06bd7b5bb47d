/*
 * Records what a column list was built from, so that a later row description can be tested against
 * it. The constructor copies each field's description and the settings that shape the columns;
 * IsBuiltFrom compares a new description and the current settings with those copies. SourceOf and
 * IsSame must cover the same fields: one left out of the comparison would let differing
 * descriptions share a list.
 */
#include "KColumnList.h"

#include "KPGDescribeResult.h"
#include "KSettings.h"

#include <cstring>

namespace Kestova {

namespace {

// A name the server did not give reads as the empty one.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

bool IsSameName(const std::string& kept, const char* given)
{
    // Null and "" both match a kept empty name, because OrEmpty stored either as "". The null test
    // comes first, as strcmp must not be given null.
    return given == nullptr || *given == '\0' ? kept.empty() : std::strcmp(kept.c_str(), given) == 0;
}

} // namespace

KColumnList::KColumnList() : m_threePartNaming(false), m_columnsAsChar(false), m_isJetClient(false) {}

// The catalog name is kept only under three-part naming; otherwise it stays empty and IsBuiltFrom
// ignores the database.
KColumnList::KColumnList(const KPGDescribeResult& description, const KSettings& settings)
    : m_catalogName(settings.m_threePartNaming ? settings.m_database : std::string()),
      m_threePartNaming(settings.m_threePartNaming), m_columnsAsChar(settings.m_columnsAsChar),
      m_isJetClient(settings.m_isJetClient)
{
    const int count = description.GetNumberOfFields();
    m_sources.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        m_sources.push_back(SourceOf(description.GetFieldInfo(i)));
    }
}

bool KColumnList::IsBuiltFrom(const KPGDescribeResult& description, const KSettings& settings) const
{
    // The count is compared last here but before the loop, so the loop asks the description only
    // for fields it has.
    if (settings.m_threePartNaming != m_threePartNaming || settings.m_columnsAsChar != m_columnsAsChar
        || settings.m_isJetClient != m_isJetClient || (m_threePartNaming && settings.m_database != m_catalogName)
        || description.GetNumberOfFields() != static_cast<int>(m_sources.size())) {
        return false;
    }
    for (size_t i = 0; i < m_sources.size(); ++i) {
        if (!IsSame(m_sources[i], description.GetFieldInfo(static_cast<int>(i)))) {
            return false;
        }
    }
    return true;
}

KColumnList::ColumnSource KColumnList::SourceOf(const pg_column_info& column)
{
    return {OrEmpty(column.name),
            OrEmpty(column.tableName),
            OrEmpty(column.schemaName),
            column.tableOid,
            column.columnNumber,
            column.typeOid,
            column.typeModifier,
            column.nullable != 0,
            column.identity != 0};
}

bool KColumnList::IsSame(const ColumnSource& source, const pg_column_info& column)
{
    // Flags are compared as booleans, as SourceOf stored them: 1 and 2 both count as set. Numbers
    // go first, so most mismatches need no string comparison.
    return source.typeOid == column.typeOid && source.tableOid == column.tableOid
        && source.columnNumber == column.columnNumber && source.typeModifier == column.typeModifier
        && source.nullable == (column.nullable != 0) && source.identity == (column.identity != 0)
        && IsSameName(source.name, column.name) && IsSameName(source.tableName, column.tableName)
        && IsSameName(source.schemaName, column.schemaName);
}

} // namespace Kestova
