#pragma once

#include "DSIMetadataSource.h"
#include "KBaseResultSet.h"

#include <cstdint>
#include <map>
#include <string>

namespace Kit {
class ILogger;
}

namespace Kestova {

// The rows of one catalog table: a query over the server's catalog views, shaped to the ODBC
// result columns and restricted by the catalog call's arguments, run at construction. The kit
// reads each cell by the tag of its column.
class KMetadataSource : public Kit::DSIMetadataSource, public KBaseResultSet {
public:
    // Builds and runs the query; its failures pass out. escapeChar is the connection's
    // search-pattern escape; filterAsIdentifier is SQL_ATTR_METADATA_ID.
    KMetadataSource(Kit::DSIMetadataTableID tableId, Kit::IStatement* statement,
                    const Kit::DSIMetadataRestrictions& restrictions, const Kit::WString& escapeChar,
                    bool filterAsIdentifier);
    ~KMetadataSource() override = default;

    // Frees the result; rows still on their way are neither read nor cancelled.
    void CloseCursor() override;
    // NULL for a tag the table does not serve and for a NULL cell.
    bool GetMetadata(Kit::DSIOutputMetadataColumnTag tag, Kit::SqlData* data, std::int64_t offset,
                     std::int64_t maxSize) override;
    bool Move(Kit::DSIDirection direction, std::int64_t offset) override;

    // How a name argument compares: a pattern value argument with its wildcards, an ordinary
    // argument as written, or, with SQL_ATTR_METADATA_ID, an identifier (unquoted, or
    // upper-cased when not quoted) as written. All compare without case, as the server's
    // identifiers do.
    enum class FilterKind { Pattern, Ordinary, Identifier };

    // The WHERE clause over the derived table "kmd" that wraps the catalog query of the table
    // id. Every restriction value is written as an SQL string literal, so no value can change
    // the query beyond what it compares. Catalog restrictions count only with three-part
    // naming; an empty table-type list restricts nothing.
    static void AddWhereClause(Kit::DSIMetadataTableID tableId, const Kit::DSIMetadataRestrictions& restrictions,
                               const Kit::WString& escapeChar, bool filterAsIdentifier, bool threePartNaming,
                               Kit::ILogger* log, std::string& query);
    // The query column a tag restricts; false when it restricts none.
    static bool GetRestrictionColumnName(Kit::DSIOutputMetadataColumnTag tag, std::string& name);
    // Name columns, matched case-insensitively with "ilike".
    static bool IsStringColumn(const std::string& column);
    // The right-hand side of one filter: a list of literals for "table_type", else one
    // escape-string literal.
    static void GetFilterOperand(const std::string& column, const Kit::WString& value, FilterKind kind,
                                 const Kit::WString& escapeChar, Kit::ILogger* log, std::string& operand);

private:
    void BuildQueryMap(Kit::DSIMetadataTableID tableId, const Kit::DSIMetadataRestrictions& restrictions,
                       const Kit::WString& escapeChar, bool filterAsIdentifier, std::string& query);
    // An empty query (a table without rows) answers with no rows.
    void Execute(const std::string& query);
    bool IsOdbc2Application() const;

    // Position, in the query's select list, of the column that serves each tag.
    std::map<Kit::DSIOutputMetadataColumnTag, uint16_t> m_columnMap;
};

} // namespace Kestova
