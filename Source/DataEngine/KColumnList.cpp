#include "KColumnList.h"

#include "KPGDescribeResult.h"
#include "KSettings.h"

#include <cstring>

namespace Kestova {

namespace {

// A name the server did not give reads as the empty one.
const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

} // namespace

KColumnList::KColumnList()
    : m_columns(nullptr, nullptr), m_threePartNaming(false), m_columnsAsChar(false), m_isJetClient(false)
{
}

KColumnList::KColumnList(const KPGDescribeResult& description, KSettings& settings, Kit::ILogger* log)
    : m_columns(&settings, log), m_catalogName(settings.m_threePartNaming ? settings.m_database : std::string()),
      m_threePartNaming(settings.m_threePartNaming), m_columnsAsChar(settings.m_columnsAsChar),
      m_isJetClient(settings.m_isJetClient)
{
    const int count = description.GetNumberOfFields();
    m_sources.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        m_sources.push_back(SourceOf(description, i));
    }
}

bool KColumnList::IsBuiltFrom(const KPGDescribeResult& description, const KSettings& settings) const
{
    if (settings.m_threePartNaming != m_threePartNaming || settings.m_columnsAsChar != m_columnsAsChar
        || settings.m_isJetClient != m_isJetClient || (m_threePartNaming && settings.m_database != m_catalogName)
        || description.GetNumberOfFields() != static_cast<int>(m_sources.size())) {
        return false;
    }
    for (size_t i = 0; i < m_sources.size(); ++i) {
        if (!IsSame(m_sources[i], description, static_cast<int>(i))) {
            return false;
        }
    }
    return true;
}

KColumnList::ColumnSource KColumnList::SourceOf(const KPGDescribeResult& description, int column)
{
    return {OrEmpty(description.GetFieldName(column)),
            OrEmpty(description.GetFieldTableName(column)),
            OrEmpty(description.GetFieldSchemaName(column)),
            description.GetFieldTableOid(column),
            description.GetFieldColumnNumber(column),
            description.GetFieldType(column),
            description.GetFieldTypeModifier(column),
            description.IsFieldNullable(column),
            description.IsFieldIdentity(column)};
}

bool KColumnList::IsSame(const ColumnSource& source, const KPGDescribeResult& description, int column)
{
    return source.typeOid == description.GetFieldType(column) && source.tableOid == description.GetFieldTableOid(column)
        && source.columnNumber == description.GetFieldColumnNumber(column)
        && source.typeModifier == description.GetFieldTypeModifier(column)
        && source.nullable == description.IsFieldNullable(column)
        && source.identity == description.IsFieldIdentity(column)
        && std::strcmp(source.name.c_str(), OrEmpty(description.GetFieldName(column))) == 0
        && std::strcmp(source.tableName.c_str(), OrEmpty(description.GetFieldTableName(column))) == 0
        && std::strcmp(source.schemaName.c_str(), OrEmpty(description.GetFieldSchemaName(column))) == 0;
}

} // namespace Kestova
