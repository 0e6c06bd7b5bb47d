// The WHERE clause of the catalog queries, made from the catalog call's arguments.

#include "KMetadataSource.h"

#include "ILogger.h"
#include "NeverDestroyed.h"

#include <cwctype>
#include <set>
#include <vector>

namespace Kestova {

namespace {

const char16_t BACKSLASH = u'\\';

// Name restrictions compare with "ilike" and this clause; a pattern escaped with the backslash
// keeps every backslash as the server sees it.
const char* const s_escDoubleSequence = "escape E'\\\\'";

std::u16string UpToNul(const Kit::WString& value)
{
    const std::u16string& text = value.GetUTF16();
    return text.substr(0, text.find(u'\0'));
}

// The text inside an E'...' literal: backslashes and single quotes doubled, so the literal
// holds exactly the text whatever the session's string settings.
std::string EscapeStringLiteral(const std::u16string& text)
{
    std::string escaped;
    for (char c : Kit::WString(text).GetAsUTF8()) {
        if (c == '\\' || c == '\'') escaped += c;
        escaped += c;
    }
    return escaped;
}

// A literal of the exact text: plain '...' when the text has no backslash (so it reads the
// same with and without standard-conforming strings), else E'...'.
std::string StringLiteral(const std::u16string& text)
{
    const std::string escaped = EscapeStringLiteral(text);
    return (text.find(BACKSLASH) == std::u16string::npos ? "'" : "E'") + escaped + "'";
}

// The pattern that matches the text literally: the escape put before itself and before every
// wildcard.
std::u16string EscapeWildcards(const std::u16string& text, char16_t escape)
{
    std::u16string pattern;
    for (char16_t c : text) {
        if (c == escape || c == u'%' || c == u'_') pattern += escape;
        pattern += c;
    }
    return pattern;
}

bool IsBlank(char16_t c) { return std::iswspace(static_cast<wint_t>(c)) != 0; }

// An identifier argument as ODBC reads it: inside double quotes (blanks around them dropped) it
// is taken as written, a doubled quote standing for one; otherwise its trailing blanks go and it
// is upper-cased.
std::u16string IdentifierText(const std::u16string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1])) --end;
    std::size_t start = 0;
    while (start < end && IsBlank(text[start])) ++start;
    if (end - start >= 2 && text[start] == u'"' && text[end - 1] == u'"') {
        std::u16string identifier;
        for (std::size_t i = start + 1; i + 1 < end; ++i) {
            identifier += text[i];
            if (text[i] == u'"' && i + 2 < end && text[i + 1] == u'"') ++i;
        }
        return identifier;
    }
    std::u16string identifier = text.substr(0, end);
    for (char16_t& c : identifier) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return identifier;
}

// The single escape character, the backslash when none is given.
char16_t EscapeOf(const Kit::WString& escapeChar) { return escapeChar.IsEmpty() ? BACKSLASH : escapeChar.CharAt(0); }

std::string EscapeClause(const Kit::WString& escapeChar)
{
    const char16_t escape = EscapeOf(escapeChar);
    return escape == BACKSLASH ? s_escDoubleSequence : "escape E'" + EscapeStringLiteral(std::u16string(1, escape)) + "'";
}

// The table-type list: elements split at commas, blanks after a comma dropped, quotes around an
// element taken off.
std::vector<std::u16string> TableTypes(const std::u16string& list)
{
    std::vector<std::u16string> types;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(u',', start);
        if (end == std::u16string::npos) end = list.size();
        std::u16string element = list.substr(start, end - start);
        if (element.size() >= 2 && element.front() == u'\'' && element.back() == u'\'')
            element = element.substr(1, element.size() - 2);
        types.push_back(element);
        start = end + 1;
        while (start < list.size() && IsBlank(list[start])) ++start;
    }
    return types;
}

std::string TableTypeList(const std::vector<std::u16string>& types)
{
    std::string operand = "(";
    for (std::size_t i = 0; i < types.size(); ++i) operand += (i == 0 ? "" : ",") + StringLiteral(types[i]);
    return operand + ")";
}

// An empty list, or one of empty names only, names no type: every type is wanted.
bool NamesNoType(const Kit::WString& list)
{
    for (const std::u16string& type : TableTypes(UpToNul(list))) {
        if (!type.empty()) return false;
    }
    return true;
}

// ODBC's pattern value arguments; the other name arguments are ordinary arguments, which match
// only the name as written.
bool IsPatternArgument(Kit::DSIMetadataTableID tableId, Kit::DSIOutputMetadataColumnTag tag)
{
    const bool schemaOrColumn = tag == Kit::DSI_SCHEMA_NAME || tag == Kit::DSI_COLUMN_NAME;
    switch (tableId) {
    case Kit::DSI_TABLES_METADATA:
        return tag == Kit::DSI_CATALOG_NAME || tag == Kit::DSI_SCHEMA_NAME || tag == Kit::DSI_TABLE_NAME;
    case Kit::DSI_TABLE_PRIVILEGES_METADATA:
        return tag == Kit::DSI_SCHEMA_NAME || tag == Kit::DSI_TABLE_NAME;
    case Kit::DSI_COLUMNS_METADATA:
        return schemaOrColumn || tag == Kit::DSI_TABLE_NAME;
    case Kit::DSI_COLUMN_PRIVILEGES_METADATA:
        return tag == Kit::DSI_COLUMN_NAME;
    case Kit::DSI_PROCEDURES_METADATA:
        return tag == Kit::DSI_SCHEMA_NAME || tag == Kit::DSI_PROCEDURE_NAME;
    case Kit::DSI_PROCEDURE_COLUMNS_METADATA:
        return schemaOrColumn || tag == Kit::DSI_PROCEDURE_NAME;
    default:
        return false;
    }
}

bool IsCatalogTag(Kit::DSIOutputMetadataColumnTag tag)
{
    return tag == Kit::DSI_CATALOG_NAME || tag == Kit::DSI_PK_CATALOG_NAME || tag == Kit::DSI_FK_CATALOG_NAME;
}

} // namespace

void KMetadataSource::AddWhereClause(Kit::DSIMetadataTableID tableId, const Kit::DSIMetadataRestrictions& restrictions,
                                     const Kit::WString& escapeChar, bool filterAsIdentifier, bool threePartNaming,
                                     Kit::ILogger* log, std::string& query)
{
    const std::string escapeClause = EscapeClause(escapeChar);
    bool first = true;
    for (const auto& [tag, value] : restrictions) {
        std::string column;
        // Without three-part naming the catalog is always null: nothing to compare.
        if ((!threePartNaming && IsCatalogTag(tag)) || !GetRestrictionColumnName(tag, column) || value.IsNull())
            continue;
        if (column == "table_type" && NamesNoType(value)) continue;
        const bool isString = IsStringColumn(column);
        const char* op = isString ? "ilike" : column == "table_type" ? "in" : "=";
        const FilterKind kind = filterAsIdentifier           ? FilterKind::Identifier
                                : IsPatternArgument(tableId, tag) ? FilterKind::Pattern
                                                                  : FilterKind::Ordinary;
        std::string operand;
        GetFilterOperand(column, value, kind, escapeChar, log, operand);
        query += (first ? "where " : " and ") + column + " " + op + " " + operand;
        if (isString) query += " " + escapeClause;
        first = false;
    }
}

bool KMetadataSource::GetRestrictionColumnName(Kit::DSIOutputMetadataColumnTag tag, std::string& name)
{
    using Columns = std::map<Kit::DSIOutputMetadataColumnTag, const char*>;
    static const Kit::NeverDestroyed<Columns> columns(Columns{
        {Kit::DSI_CATALOG_NAME, "catalog_name"},
        {Kit::DSI_SCHEMA_NAME, "schema_name"},
        {Kit::DSI_TABLE_NAME, "table_name"},
        {Kit::DSI_TABLE_TYPE, "table_type"},
        {Kit::DSI_PROCEDURE_NAME, "procedure_name"},
        {Kit::DSI_COLUMN_NAME, "column_name"},
        {Kit::DSI_DATA_TYPE, "data_type"},
        {Kit::DSI_PK_CATALOG_NAME, "primary_key_catalog_name"},
        {Kit::DSI_PK_SCHEMA_NAME, "primary_key_schema_name"},
        {Kit::DSI_PK_TABLE_NAME, "primary_key_table_name"},
        {Kit::DSI_FK_CATALOG_NAME, "foreign_key_catalog_name"},
        {Kit::DSI_FK_SCHEMA_NAME, "foreign_key_schema_name"},
        {Kit::DSI_FK_TABLE_NAME, "foreign_key_table_name"},
    });
    const auto it = columns->find(tag);
    if (it == columns->end()) return false;
    name = it->second;
    return true;
}

bool KMetadataSource::IsStringColumn(const std::string& column)
{
    static const Kit::NeverDestroyed<std::set<std::string>> names(std::set<std::string>{
        "catalog_name",          "schema_name",           "table_name",
        "column_name",           "procedure_name",        "primary_key_catalog_name",
        "primary_key_schema_name", "primary_key_table_name", "foreign_key_catalog_name",
        "foreign_key_schema_name", "foreign_key_table_name",
    });
    return names->count(column) != 0;
}

void KMetadataSource::GetFilterOperand(const std::string& column, const Kit::WString& value, FilterKind kind,
                                       const Kit::WString& escapeChar, Kit::ILogger* log, std::string& operand)
{
    std::u16string text = UpToNul(value);
    if (column == "table_type") {
        operand = TableTypeList(TableTypes(text));
        return;
    }
    if (kind == FilterKind::Identifier) {
        if (log->GetLogLevel() >= Kit::LOG_INFO)
            log->LogInfo("Kestova", "KMetadataSource", "GetFilterOperand", "treating filter as identifier");
        text = IdentifierText(text);
    }
    if (kind != FilterKind::Pattern) text = EscapeWildcards(text, EscapeOf(escapeChar));
    operand = "E'" + EscapeStringLiteral(text) + "'";
}

} // namespace Kestova
