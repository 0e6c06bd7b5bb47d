// The catalog functions. Each checks its arguments as ODBC asks, turns them into a catalog
// table id with restrictions keyed by the tag of the column each one restricts, and opens the
// data engine's metadata result as the statement's cursor.

#include <string>

#include "ApiCall.h"
#include "ApiText.h"
#include "DSIConnPropertyKey.h"
#include "DSIStmtPropertyKey.h"
#include "Execution.h"
#include "OdbcError.h"
#include "StatementStates.h"
#include "TypeCategory.h"

using namespace Kit;

namespace {

// When ODBC lets an argument be a null pointer (HY009 otherwise).
enum class NullRule {
  // Null passes in either mode and leaves the column unrestricted; SQLTables takes its table type
  // argument under this rule.
  Allowed,
  NotAsIdentifier,         // not while SQL_ATTR_METADATA_ID is on
  CatalogNotAsIdentifier,  // not while SQL_ATTR_METADATA_ID is on and the driver has catalogs
  // Refused whatever the mode is, for calls that describe one named table, such as SQLPrimaryKeys
  // and SQLStatistics.
  Never,
};

// Being noreturn, it ends the argument checks at the first null that is not allowed, so no later
// argument is read and no cursor is opened.
[[noreturn]] void NullPointerError() { ThrowOdbcError(DIAG_INVALID_USE_OF_NULL_PTR, "Invalid use of null pointer"); }

// Reads a connection property as text. A property that is not there gives an empty string, so
// callers need no null check of their own.
WString ConnectionText(StmtHandle& stmt, int32_t key) {
  const AttributeData* value = stmt.Conn().Connection().GetProperty(key);
  return value == nullptr ? WString() : value->GetWStringValue();
}

// The arguments of one catalog call, read and checked.
class CatalogArguments {
 public:
  // The identifier mode is read once, when the call starts, so that all the arguments of one call
  // are judged by the same setting. A statement without the attribute counts as having it off.
  CatalogArguments(StmtHandle& stmt, bool wide) : m_stmt(stmt), m_wide(wide) {
    const AttributeData* metadataId = stmt.Statement().GetProperty(DSI_STMT_METADATA_ID);
    m_identifiers = metadataId != nullptr && metadataId->GetUIntNativeValue() == SQL_TRUE;
  }

  // Handed to the data engine beside the restrictions, because the same text can be meant as a
  // pattern or as an identifier and the map does not say which.
  bool Identifiers() const { return m_identifiers; }
  const DSIMetadataRestrictions& Restrictions() const { return m_restrictions; }

  // A null pointer is an argument not given: it restricts nothing.
  void Add(DSIOutputMetadataColumnTag tag, const void* text, SQLSMALLINT length, NullRule rule) {
    // The pointer is tested before the length is looked at, so the length that comes with a null
    // pointer does not matter.
    if (text == nullptr) {
      if (MustNotBeNull(rule)) NullPointerError();
      return;
    }
    // An empty string is stored, whereas a null leaves no entry, and the two must stay apart:
    // after "" the test Is(tag, "") holds, after a null it does not. Adding the same tag twice
    // keeps the later value.
    m_restrictions[tag] = WString(ReadText(text, length, m_wide));
  }

  // For values that do not come from an application's text, such as option codes already turned
  // into decimal strings. No null rule applies to them.
  void Set(DSIOutputMetadataColumnTag tag, const WString& value) { m_restrictions[tag] = value; }
  // Compares the whole value exactly. A tag with no entry matches nothing, not even "", so an
  // argument passed as null is not taken for an empty one.
  bool Is(DSIOutputMetadataColumnTag tag, const char* text) const {
    const auto it = m_restrictions.find(tag);
    return it != m_restrictions.end() && it->second == WString(text);
  }
  // Drops the restrictions only; the identifier mode stays as the constructor read it.
  void Clear() { m_restrictions.clear(); }

  // An empty catalog name, or none at all where the driver has no catalogs: an application then
  // has no catalog name to pass, and some (Perl DBI) pass a null pointer.
  bool CatalogIsEmpty() const {
    // With no catalog entry the answer depends on the driver: true without catalogs, false with
    // them, since null then means any catalog. With an entry, only the empty string counts.
    return m_restrictions.count(DSI_CATALOG_NAME) == 0 ? !HasCatalogs() : Is(DSI_CATALOG_NAME, "");
  }

 private:
  // Only the exact value "Y" counts as support. A property that is not set reads as an empty
  // string and so means no catalogs.
  bool HasCatalogs() const { return ConnectionText(m_stmt, DSI_CATALOG_NAME_SUPPORT) == WString("Y"); }

  // Decides for one null argument whether it is an error. Add asks only after it has seen a null,
  // so the answer says nothing about arguments that were given.
  bool MustNotBeNull(NullRule rule) const {
    switch (rule) {
      case NullRule::Allowed:
        return false;
      case NullRule::NotAsIdentifier:
        return m_identifiers;
      case NullRule::CatalogNotAsIdentifier:
        // In identifier mode a driver with catalogs refuses a null catalog, while one without them
        // accepts it, as the application has no name to give.
        return m_identifiers && HasCatalogs();
      case NullRule::Never:
        return true;
    }
    // Reached only by a value outside the enumeration, as the switch returns for each enumerator.
    // It takes the strict side and refuses the null.
    return true;
  }

  // Held by reference, so this object must not outlive the statement call. CatalogCall keeps it as
  // a local for that reason.
  StmtHandle& m_stmt;
  // The arguments arrive as untyped pointers, so this flag alone tells ReadText whether they point
  // to narrow or wide characters.
  bool m_wide;
  bool m_identifiers = false;
  // Holds only the arguments that were given. A tag that is missing leaves its column
  // unrestricted, which is different from a tag with an empty value.
  DSIMetadataRestrictions m_restrictions;
};

// Runs a catalog function: `read` checks and reads the arguments and names the table.
template <typename Read>
SQLRETURN CatalogCall(SQLHSTMT handle, bool wide, Read&& read) {
  // The checks inside report by throwing, so the lambda has a single return, for success.
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) {
    // Comes before the arguments are read, so a statement in the wrong state reports that, even
    // when its arguments are wrong too.
    CheckStatementState(stmt, StmtFunction::Catalog);
    CatalogArguments args(stmt, wide);
    // Must finish before the restrictions are handed over below: it fills them and, for the
    // listings of SQLTables, empties them again. If it throws, no metadata result has been made.
    const DSIMetadataTableID table = read(args);
    // The escape and quote characters are read from the connection for each call and go along as
    // text. The engine needs them to read patterns and quoted names, and either is empty if the
    // connection has no such property.
    OpenCatalogCursor(stmt, stmt.DataEngine().MakeNewMetadataResult(
                                table, args.Restrictions(), ConnectionText(stmt, DSI_SEARCH_PATTERN_ESCAPE),
                                ConnectionText(stmt, DSI_IDENTIFIER_QUOTE_CHAR), args.Identifiers()));
    return SQL_SUCCESS;
  });
}

// Catalog, schema and table arguments, as most catalog functions take them.
void AddTableArguments(CatalogArguments& args, const void* catalog, SQLSMALLINT catalogLength, const void* schema,
                       SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength, NullRule tableRule) {
  // The rules for catalog and schema are the same for all callers. In identifier mode a null
  // schema is refused even where a null catalog is let through because the driver has no catalogs.
  args.Add(DSI_CATALOG_NAME, catalog, catalogLength, NullRule::CatalogNotAsIdentifier);
  args.Add(DSI_SCHEMA_NAME, schema, schemaLength, NullRule::NotAsIdentifier);
  // The table's rule is left to the caller: SQLTables and SQLColumns can search across tables,
  // while SQLStatistics and SQLSpecialColumns need one named.
  args.Add(DSI_TABLE_NAME, table, tableLength, tableRule);
}

// SQLTables' three listings: all catalogs, all schemas, all table types, each asked for with
// "%" in its own argument and empty strings in the others. They take no restrictions.
DSIMetadataTableID TablesListing(CatalogArguments& args) {
  // All three listings need a table name that is empty but given. With catalog "%" and a null
  // table name this is false, and the call stays an ordinary search for tables.
  const bool noTable = args.Is(DSI_TABLE_NAME, "");
  // The ordinary search is the answer unless one of the listings below fits exactly.
  DSIMetadataTableID table = DSI_TABLES_METADATA;
  // The three tests exclude one another, so their order does not matter: this one and the last
  // need an empty schema but differ in the catalog, and the middle one needs the schema "%".
  if (noTable && args.Is(DSI_CATALOG_NAME, "%") && args.Is(DSI_SCHEMA_NAME, "")) {
    // Example: catalog "%", schema "", table "" gives the list of catalogs. The table type is not
    // looked at, so it may be null or hold any value.
    table = DSI_CATALOG_ONLY_METADATA;
  } else if (noTable && args.Is(DSI_SCHEMA_NAME, "%") && args.CatalogIsEmpty()) {
    // Example: schema "%", table "" and a null catalog list the schemas on a driver without
    // catalogs. On a driver with catalogs the same call stays an ordinary search, and needs "" as
    // the catalog.
    table = DSI_SCHEMA_ONLY_METADATA;
  } else if (noTable && args.Is(DSI_TABLE_TYPE, "%") && args.CatalogIsEmpty() && args.Is(DSI_SCHEMA_NAME, "")) {
    // This is the only listing that looks at the type argument, and it asks for exactly "%"; a
    // list of type names leaves the call an ordinary search.
    table = DSI_TABLETYPE_ONLY_METADATA;
  }
  // The "%" and "" were only a way to ask for the listing. Left in the map, they would reach the
  // engine as restrictions on names, and a table type given along with catalog "%" would restrict
  // the list too.
  if (table != DSI_TABLES_METADATA) args.Clear();
  return table;
}

// Reads all four arguments first and picks the metadata table last, because the choice depends on
// the combination of values.
SQLRETURN Tables(SQLHSTMT handle, const void* catalog, SQLSMALLINT catalogLength, const void* schema,
                 SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength, const void* type,
                 SQLSMALLINT typeLength, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    AddTableArguments(args, catalog, catalogLength, schema, schemaLength, table, tableLength,
                      NullRule::NotAsIdentifier);
    // The type argument goes on as one string. A list such as TABLE,VIEW is not split here, so
    // taking it apart is left to the engine.
    args.Add(DSI_TABLE_TYPE, type, typeLength, NullRule::Allowed);
    return TablesListing(args);
  });
}

// Outside identifier mode each of the four arguments may be null. If all are, the engine gets an
// empty restriction map; in identifier mode a null table or column ends the call with an error.
SQLRETURN Columns(SQLHSTMT handle, const void* catalog, SQLSMALLINT catalogLength, const void* schema,
                  SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength, const void* column,
                  SQLSMALLINT columnLength, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    AddTableArguments(args, catalog, catalogLength, schema, schemaLength, table, tableLength,
                      NullRule::NotAsIdentifier);
    args.Add(DSI_COLUMN_NAME, column, columnLength, NullRule::NotAsIdentifier);
    return DSI_COLUMNS_METADATA;
  });
}

// The table is required in both modes, but the column may be null outside identifier mode, which
// asks for the table's columns without restriction.
SQLRETURN ColumnPrivileges(SQLHSTMT handle, const void* catalog, SQLSMALLINT catalogLength, const void* schema,
                           SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength, const void* column,
                           SQLSMALLINT columnLength, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    AddTableArguments(args, catalog, catalogLength, schema, schemaLength, table, tableLength, NullRule::Never);
    args.Add(DSI_COLUMN_NAME, column, columnLength, NullRule::NotAsIdentifier);
    return DSI_COLUMN_PRIVILEGES_METADATA;
  });
}

// Unlike the column privileges, these can be asked for without a table name while identifier mode
// is off.
SQLRETURN TablePrivileges(SQLHSTMT handle, const void* catalog, SQLSMALLINT catalogLength, const void* schema,
                          SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    AddTableArguments(args, catalog, catalogLength, schema, schemaLength, table, tableLength,
                      NullRule::NotAsIdentifier);
    return DSI_TABLE_PRIVILEGES_METADATA;
  });
}

// Uses the tags of the primary key columns instead of AddTableArguments, since each restriction
// must be keyed by the column it restricts in this result.
SQLRETURN PrimaryKeys(SQLHSTMT handle, const void* catalog, SQLSMALLINT catalogLength, const void* schema,
                      SQLSMALLINT schemaLength, const void* table, SQLSMALLINT tableLength, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    args.Add(DSI_PK_CATALOG_NAME, catalog, catalogLength, NullRule::CatalogNotAsIdentifier);
    args.Add(DSI_PK_SCHEMA_NAME, schema, schemaLength, NullRule::NotAsIdentifier);
    // A null table is refused even outside identifier mode, because the call is about the key of
    // one table.
    args.Add(DSI_PK_TABLE_NAME, table, tableLength, NullRule::Never);
    return DSI_PRIMARY_KEYS_METADATA;
  });
}

// One table's name in three parts, with pointers borrowed from the application for the length of
// the call. The entry points fill it by position, so exchanging the catalog and schema pairs would
// still compile and would swap the two names.
struct TableName {
  const void* catalog;
  SQLSMALLINT catalogLength;
  const void* schema;
  SQLSMALLINT schemaLength;
  const void* table;
  SQLSMALLINT tableLength;
};

// Both tables go into one restriction map and are told apart only by their tags. Example with
// identifier mode off: a null primary key table and the foreign key table ORDERS restrict the
// result by DSI_FK_TABLE_NAME alone.
SQLRETURN ForeignKeys(SQLHSTMT handle, const TableName& pk, const TableName& fk, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    // One of the two tables is enough; as identifiers, both are needed.
    if (pk.table == nullptr && fk.table == nullptr) NullPointerError();
    args.Add(DSI_PK_CATALOG_NAME, pk.catalog, pk.catalogLength, NullRule::CatalogNotAsIdentifier);
    args.Add(DSI_PK_SCHEMA_NAME, pk.schema, pk.schemaLength, NullRule::NotAsIdentifier);
    // The check above let one null table pass. In identifier mode this rule, with its counterpart
    // for the foreign key table, still refuses it.
    args.Add(DSI_PK_TABLE_NAME, pk.table, pk.tableLength, NullRule::NotAsIdentifier);
    args.Add(DSI_FK_CATALOG_NAME, fk.catalog, fk.catalogLength, NullRule::CatalogNotAsIdentifier);
    args.Add(DSI_FK_SCHEMA_NAME, fk.schema, fk.schemaLength, NullRule::NotAsIdentifier);
    args.Add(DSI_FK_TABLE_NAME, fk.table, fk.tableLength, NullRule::NotAsIdentifier);
    return DSI_FOREIGN_KEYS_METADATA;
  });
}

// The three option codes are checked before the names, so a bad code is reported ahead of a null
// table name.
SQLRETURN SpecialColumns(SQLHSTMT handle, SQLUSMALLINT identifierType, const TableName& name, SQLUSMALLINT scope,
                         SQLUSMALLINT nullable, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    if (identifierType != SQL_BEST_ROWID && identifierType != SQL_ROWVER)
      ThrowOdbcError(DIAG_COLUMN_TYPE_OUT_OF_RANGE, "Column type out of range");
    if (scope != SQL_SCOPE_CURROW && scope != SQL_SCOPE_TRANSACTION && scope != SQL_SCOPE_SESSION)
      ThrowOdbcError(DIAG_SCOPE_TYPE_OUT_OF_RANGE, "Scope type out of range");
    if (nullable != SQL_NO_NULLS && nullable != SQL_NULLABLE)
      ThrowOdbcError(DIAG_NULLABLE_TYPE_OUT_OF_RANGE, "Nullable type out of range");
    AddTableArguments(args, name.catalog, name.catalogLength, name.schema, name.schemaLength, name.table,
                      name.tableLength, NullRule::Never);
    // Restrictions are text, so the code goes in as decimal digits: SQL_BEST_ROWID, which is 1,
    // becomes "1". The value was checked above and can only be one of two.
    args.Set(DSI_IDENTIFIER_TYPE, WString(std::to_string(identifierType)));
    return DSI_SPECIAL_COLUMNS_METADATA;
  });
}

// Both options are checked before the names are read, so an option out of range is what gets
// reported when the table is null as well.
SQLRETURN Statistics(SQLHSTMT handle, const TableName& name, SQLUSMALLINT unique, SQLUSMALLINT reserved,
                     bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    if (unique != SQL_INDEX_UNIQUE && unique != SQL_INDEX_ALL)
      ThrowOdbcError(DIAG_UNIQUENESS_OPT_OUT_OF_RANGE, "Uniqueness option type out of range");
    if (reserved != SQL_QUICK && reserved != SQL_ENSURE)
      ThrowOdbcError(DIAG_ACCURACY_OPT_OUT_OF_RANGE, "Accuracy option type out of range");
    // The table name must be given in either mode, while catalog and schema follow the usual
    // rules.
    AddTableArguments(args, name.catalog, name.catalogLength, name.schema, name.schemaLength, name.table,
                      name.tableLength, NullRule::Never);
    return DSI_STATISTICS_METADATA;
  });
}

// Takes the same catalog and schema rules as the table calls, but its third name has a tag of its
// own, so AddTableArguments does not fit.
SQLRETURN Procedures(SQLHSTMT handle, const void* catalog, SQLSMALLINT catalogLength, const void* schema,
                     SQLSMALLINT schemaLength, const void* procedure, SQLSMALLINT procedureLength, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    args.Add(DSI_CATALOG_NAME, catalog, catalogLength, NullRule::CatalogNotAsIdentifier);
    args.Add(DSI_SCHEMA_NAME, schema, schemaLength, NullRule::NotAsIdentifier);
    args.Add(DSI_PROCEDURE_NAME, procedure, procedureLength, NullRule::NotAsIdentifier);
    return DSI_PROCEDURES_METADATA;
  });
}

SQLRETURN ProcedureColumns(SQLHSTMT handle, const void* catalog, SQLSMALLINT catalogLength, const void* schema,
                           SQLSMALLINT schemaLength, const void* procedure, SQLSMALLINT procedureLength,
                           const void* column, SQLSMALLINT columnLength, bool wide) {
  return CatalogCall(handle, wide, [&](CatalogArguments& args) {
    args.Add(DSI_CATALOG_NAME, catalog, catalogLength, NullRule::CatalogNotAsIdentifier);
    args.Add(DSI_SCHEMA_NAME, schema, schemaLength, NullRule::NotAsIdentifier);
    args.Add(DSI_PROCEDURE_NAME, procedure, procedureLength, NullRule::NotAsIdentifier);
    // Restricts by the parameter or result column's name. A null one, allowed outside identifier
    // mode, leaves all columns of the matching procedures in.
    args.Add(DSI_COLUMN_NAME, column, columnLength, NullRule::NotAsIdentifier);
    return DSI_PROCEDURE_COLUMNS_METADATA;
  });
}

// Has no text argument, so the wide flag passed on has no effect and both exported forms can share
// this function.
SQLRETURN TypeInfo(SQLHSTMT handle, SQLSMALLINT dataType) {
  return CatalogCall(handle, false, [&](CatalogArguments& args) {
    // SQL_ALL_TYPES sets no restriction, which asks the engine for its whole list of types.
    if (dataType != SQL_ALL_TYPES) {
      // A code that belongs to no known category is refused here, so the engine is not asked about
      // it.
      if (CategoryOfSqlType(dataType) == TypeCategory::Unknown)
        ThrowOdbcError(DIAG_INVALID_SQL_DATA_TYPE, "Invalid SQL data type");
      // The code becomes signed decimal text: SQL_VARCHAR, which is 12, gives "12", and
      // SQL_BIGINT, which is -5, gives "-5".
      args.Set(DSI_DATA_TYPE, WString(std::to_string(dataType)));
    }
    return DSI_TYPE_INFO_METADATA;
  });
}

}  // namespace

// The pointers lose their type on the way to Tables, so the last argument has to match this
// signature: false for SQLCHAR, true for SQLWCHAR. The wrong flag would still compile.
KIT_ODBC_EXPORT SQLRETURN SQLTables(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                                    SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                    SQLSMALLINT NameLength3, SQLCHAR* TableType, SQLSMALLINT NameLength4) {
  return Tables(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3, TableType,
                NameLength4, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLTablesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cchCatalogName,
                                     SQLWCHAR* szSchemaName, SQLSMALLINT cchSchemaName, SQLWCHAR* szTableName,
                                     SQLSMALLINT cchTableName, SQLWCHAR* szTableType, SQLSMALLINT cchTableType) {
  return Tables(hstmt, szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szTableName, cchTableName,
                szTableType, cchTableType, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLColumns(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                                     SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                     SQLSMALLINT NameLength3, SQLCHAR* ColumnName, SQLSMALLINT NameLength4) {
  return Columns(StatementHandle, CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3,
                 ColumnName, NameLength4, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLColumnsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cchCatalogName,
                                      SQLWCHAR* szSchemaName, SQLSMALLINT cchSchemaName, SQLWCHAR* szTableName,
                                      SQLSMALLINT cchTableName, SQLWCHAR* szColumnName, SQLSMALLINT cchColumnName) {
  return Columns(hstmt, szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szTableName, cchTableName,
                 szColumnName, cchColumnName, true);
}

// The braces fill a TableName by position: each pointer is followed by its own length, in the
// order catalog, schema, table.
KIT_ODBC_EXPORT SQLRETURN SQLStatistics(SQLHSTMT StatementHandle, SQLCHAR* CatalogName, SQLSMALLINT NameLength1,
                                        SQLCHAR* SchemaName, SQLSMALLINT NameLength2, SQLCHAR* TableName,
                                        SQLSMALLINT NameLength3, SQLUSMALLINT Unique, SQLUSMALLINT Reserved) {
  return Statistics(StatementHandle, {CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3},
                    Unique, Reserved, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLStatisticsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cchCatalogName,
                                         SQLWCHAR* szSchemaName, SQLSMALLINT cchSchemaName, SQLWCHAR* szTableName,
                                         SQLSMALLINT cchTableName, SQLUSMALLINT fUnique, SQLUSMALLINT fAccuracy) {
  return Statistics(hstmt, {szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szTableName, cchTableName},
                    fUnique, fAccuracy, true);
}

// The ODBC signature has the identifier type before the names and the scope and nullable codes
// after them. All three are SQLUSMALLINT, so the compiler would not notice if they were exchanged.
KIT_ODBC_EXPORT SQLRETURN SQLSpecialColumns(SQLHSTMT StatementHandle, SQLUSMALLINT IdentifierType,
                                            SQLCHAR* CatalogName, SQLSMALLINT NameLength1, SQLCHAR* SchemaName,
                                            SQLSMALLINT NameLength2, SQLCHAR* TableName, SQLSMALLINT NameLength3,
                                            SQLUSMALLINT Scope, SQLUSMALLINT Nullable) {
  return SpecialColumns(StatementHandle, IdentifierType,
                        {CatalogName, NameLength1, SchemaName, NameLength2, TableName, NameLength3}, Scope, Nullable,
                        false);
}

KIT_ODBC_EXPORT SQLRETURN SQLSpecialColumnsW(SQLHSTMT hstmt, SQLUSMALLINT fColType, SQLWCHAR* szCatalogName,
                                             SQLSMALLINT cchCatalogName, SQLWCHAR* szSchemaName,
                                             SQLSMALLINT cchSchemaName, SQLWCHAR* szTableName,
                                             SQLSMALLINT cchTableName, SQLUSMALLINT fScope, SQLUSMALLINT fNullable) {
  return SpecialColumns(hstmt, fColType,
                        {szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szTableName, cchTableName},
                        fScope, fNullable, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLPrimaryKeys(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                         SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                         SQLSMALLINT cbTableName) {
  return PrimaryKeys(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLPrimaryKeysW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cchCatalogName,
                                          SQLWCHAR* szSchemaName, SQLSMALLINT cchSchemaName, SQLWCHAR* szTableName,
                                          SQLSMALLINT cchTableName) {
  return PrimaryKeys(hstmt, szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szTableName, cchTableName,
                     true);
}

// The primary key table comes first and the foreign key table second. Both are TableName, so
// exchanging them would compile and ask for the opposite relation.
KIT_ODBC_EXPORT SQLRETURN SQLForeignKeys(SQLHSTMT hstmt, SQLCHAR* szPkCatalogName, SQLSMALLINT cbPkCatalogName,
                                         SQLCHAR* szPkSchemaName, SQLSMALLINT cbPkSchemaName, SQLCHAR* szPkTableName,
                                         SQLSMALLINT cbPkTableName, SQLCHAR* szFkCatalogName,
                                         SQLSMALLINT cbFkCatalogName, SQLCHAR* szFkSchemaName,
                                         SQLSMALLINT cbFkSchemaName, SQLCHAR* szFkTableName,
                                         SQLSMALLINT cbFkTableName) {
  return ForeignKeys(hstmt,
                     {szPkCatalogName, cbPkCatalogName, szPkSchemaName, cbPkSchemaName, szPkTableName, cbPkTableName},
                     {szFkCatalogName, cbFkCatalogName, szFkSchemaName, cbFkSchemaName, szFkTableName, cbFkTableName},
                     false);
}

KIT_ODBC_EXPORT SQLRETURN SQLForeignKeysW(SQLHSTMT hstmt, SQLWCHAR* szPkCatalogName, SQLSMALLINT cchPkCatalogName,
                                          SQLWCHAR* szPkSchemaName, SQLSMALLINT cchPkSchemaName,
                                          SQLWCHAR* szPkTableName, SQLSMALLINT cchPkTableName,
                                          SQLWCHAR* szFkCatalogName, SQLSMALLINT cchFkCatalogName,
                                          SQLWCHAR* szFkSchemaName, SQLSMALLINT cchFkSchemaName,
                                          SQLWCHAR* szFkTableName, SQLSMALLINT cchFkTableName) {
  return ForeignKeys(
      hstmt, {szPkCatalogName, cchPkCatalogName, szPkSchemaName, cchPkSchemaName, szPkTableName, cchPkTableName},
      {szFkCatalogName, cchFkCatalogName, szFkSchemaName, cchFkSchemaName, szFkTableName, cchFkTableName}, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLProcedures(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                        SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
                                        SQLSMALLINT cbProcName) {
  return Procedures(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLProceduresW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cchCatalogName,
                                         SQLWCHAR* szSchemaName, SQLSMALLINT cchSchemaName, SQLWCHAR* szProcName,
                                         SQLSMALLINT cchProcName) {
  return Procedures(hstmt, szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szProcName, cchProcName, true);
}

// Passes a fourth name, the column, which SQLProcedures does not have.
KIT_ODBC_EXPORT SQLRETURN SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                              SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szProcName,
                                              SQLSMALLINT cbProcName, SQLCHAR* szColumnName,
                                              SQLSMALLINT cbColumnName) {
  return ProcedureColumns(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szProcName, cbProcName,
                          szColumnName, cbColumnName, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLProcedureColumnsW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cchCatalogName,
                                               SQLWCHAR* szSchemaName, SQLSMALLINT cchSchemaName,
                                               SQLWCHAR* szProcName, SQLSMALLINT cchProcName,
                                               SQLWCHAR* szColumnName, SQLSMALLINT cchColumnName) {
  return ProcedureColumns(hstmt, szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szProcName, cchProcName,
                          szColumnName, cchColumnName, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLTablePrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                             SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                             SQLSMALLINT cbTableName) {
  return TablePrivileges(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName,
                         false);
}

KIT_ODBC_EXPORT SQLRETURN SQLTablePrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cchCatalogName,
                                              SQLWCHAR* szSchemaName, SQLSMALLINT cchSchemaName,
                                              SQLWCHAR* szTableName, SQLSMALLINT cchTableName) {
  return TablePrivileges(hstmt, szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szTableName,
                         cchTableName, true);
}

// Both this and the wide form need a table name, which SQLTablePrivileges does not ask for outside
// identifier mode.
KIT_ODBC_EXPORT SQLRETURN SQLColumnPrivileges(SQLHSTMT hstmt, SQLCHAR* szCatalogName, SQLSMALLINT cbCatalogName,
                                              SQLCHAR* szSchemaName, SQLSMALLINT cbSchemaName, SQLCHAR* szTableName,
                                              SQLSMALLINT cbTableName, SQLCHAR* szColumnName,
                                              SQLSMALLINT cbColumnName) {
  return ColumnPrivileges(hstmt, szCatalogName, cbCatalogName, szSchemaName, cbSchemaName, szTableName, cbTableName,
                          szColumnName, cbColumnName, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLColumnPrivilegesW(SQLHSTMT hstmt, SQLWCHAR* szCatalogName, SQLSMALLINT cchCatalogName,
                                               SQLWCHAR* szSchemaName, SQLSMALLINT cchSchemaName,
                                               SQLWCHAR* szTableName, SQLSMALLINT cchTableName,
                                               SQLWCHAR* szColumnName, SQLSMALLINT cchColumnName) {
  return ColumnPrivileges(hstmt, szCatalogName, cchCatalogName, szSchemaName, cchSchemaName, szTableName,
                          cchTableName, szColumnName, cchColumnName, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetTypeInfo(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
  return TypeInfo(StatementHandle, DataType);
}

// The same call as the narrow form, as a type code has no character width.
KIT_ODBC_EXPORT SQLRETURN SQLGetTypeInfoW(SQLHSTMT StatementHandle, SQLSMALLINT DataType) {
  return TypeInfo(StatementHandle, DataType);
}
