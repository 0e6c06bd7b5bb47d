// The WHERE clause of the catalog queries, made from the catalog call's arguments.

#include "KMetadataSource.h"

#include "ILogger.h"

#include <cwctype>
#include <set>

namespace Kestova {

namespace {

const char16_t BACKSLASH = u'\\';

// Name restrictions compare with "ilike" and this clause; a pattern escaped with the backslash
// keeps every backslash as the server sees it.
const std::string s_escDoubleSequence = "escape E'\\\\'";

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

// The pattern that matches the identifier literally: the escape put before itself and before
// every wildcard.
std::u16string EscapeIdentifier(const std::u16string& identifier, char16_t escape)
{
    std::u16string pattern;
    for (char16_t c : identifier) {
        if (c == escape || c == u'%' || c == u'_') pattern += escape;
        pattern += c;
    }
    return pattern;
}

// The single escape character, the backslash when none is given.
char16_t EscapeOf(const Kit::WString& escapeChar) { return escapeChar.IsEmpty() ? BACKSLASH : escapeChar.CharAt(0); }

std::string EscapeClause(const Kit::WString& escapeChar)
{
    const char16_t escape = EscapeOf(escapeChar);
    return escape == BACKSLASH ? s_escDoubleSequence : "escape E'" + EscapeStringLiteral(std::u16string(1, escape)) + "'";
}

// The table-type list: elements split at commas, blanks after a comma dropped, quotes around an
// element taken off, each element one literal.
std::string TableTypeList(const std::u16string& list)
{
    std::string operand = "(";
    std::size_t start = 0;
    bool first = true;
    while (start < list.size()) {
        std::size_t end = list.find(u',', start);
        if (end == std::u16string::npos) end = list.size();
        std::u16string element = list.substr(start, end - start);
        if (element.size() >= 2 && element.front() == u'\'' && element.back() == u'\'')
            element = element.substr(1, element.size() - 2);
        operand += (first ? "" : ",") + StringLiteral(element);
        first = false;
        start = end + 1;
        while (start < list.size() && std::iswspace(static_cast<wint_t>(list[start]))) ++start;
    }
    return operand + ")";
}

bool IsCatalogTag(Kit::DSIOutputMetadataColumnTag tag)
{
    return tag == Kit::DSI_CATALOG_NAME || tag == Kit::DSI_PK_CATALOG_NAME || tag == Kit::DSI_FK_CATALOG_NAME;
}

} // namespace

void KMetadataSource::AddWhereClause(const Kit::DSIMetadataRestrictions& restrictions, const Kit::WString& escapeChar,
                                     bool filterAsIdentifier, bool threePartNaming, Kit::ILogger* log,
                                     std::string& query)
{
    const std::string escapeClause = EscapeClause(escapeChar);
    bool first = true;
    for (const auto& [tag, value] : restrictions) {
        std::string column;
        // Without three-part naming the catalog is always null: nothing to compare.
        if ((!threePartNaming && IsCatalogTag(tag)) || !GetRestrictionColumnName(tag, column) || value.IsNull())
            continue;
        const bool isString = IsStringColumn(column);
        const char* op = isString ? "ilike" : column == "table_type" ? "in" : "=";
        std::string operand;
        GetFilterOperand(column, value, filterAsIdentifier, escapeChar, log, operand);
        query += (first ? "where " : " and ") + column + " " + op + " " + operand;
        if (isString) query += " " + escapeClause;
        first = false;
    }
}

bool KMetadataSource::GetRestrictionColumnName(Kit::DSIOutputMetadataColumnTag tag, std::string& name)
{
    static const std::map<Kit::DSIOutputMetadataColumnTag, const char*> columns = {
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
    };
    const auto it = columns.find(tag);
    if (it == columns.end()) return false;
    name = it->second;
    return true;
}

bool KMetadataSource::IsStringColumn(const std::string& column)
{
    static const std::set<std::string> names = {
        "catalog_name",          "schema_name",           "table_name",
        "column_name",           "procedure_name",        "primary_key_catalog_name",
        "primary_key_schema_name", "primary_key_table_name", "foreign_key_catalog_name",
        "foreign_key_schema_name", "foreign_key_table_name",
    };
    return names.count(column) != 0;
}

void KMetadataSource::GetFilterOperand(const std::string& column, const Kit::WString& value, bool filterAsIdentifier,
                                       const Kit::WString& escapeChar, Kit::ILogger* log, std::string& operand)
{
    std::u16string text = UpToNul(value);
    if (column == "table_type") {
        operand = TableTypeList(text);
        return;
    }
    if (filterAsIdentifier) {
        if (log->GetLogLevel() >= Kit::LOG_INFO)
            log->LogInfo("Kestova", "KMetadataSource", "GetFilterOperand", "treating filter as identifier");
        text = EscapeIdentifier(text, EscapeOf(escapeChar));
    }
    operand = "E'" + EscapeStringLiteral(text) + "'";
}

} // namespace Kestova
