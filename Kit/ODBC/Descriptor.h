#pragma once
// A descriptor: its header and records as ODBC 3 defines them for the four kinds (application
// row and parameter descriptors, implementation row and parameter descriptors). The field
// functions (DescriptorFields.h) read and write them by field id; the binding, execution and
// fetch code uses the members directly.

#include <cstdint>
#include <string>
#include <vector>

#include "OdbcHeaders.h"

namespace Kit {

enum class DescKind { AppRow, AppParam, ImpRow, ImpParam };

struct DescHeader {
  SQLSMALLINT allocType = SQL_DESC_ALLOC_AUTO;
  SQLULEN arraySize = 1;
  SQLUSMALLINT* arrayStatusPtr = nullptr;
  SQLLEN* bindOffsetPtr = nullptr;
  SQLINTEGER bindType = SQL_BIND_BY_COLUMN;
  SQLULEN* rowsProcessedPtr = nullptr;
};

struct DescRecord {
  // the type, in its concise and verbose forms, and what shapes it
  SQLSMALLINT type = SQL_C_DEFAULT;
  SQLSMALLINT conciseType = SQL_C_DEFAULT;
  SQLSMALLINT datetimeIntervalCode = 0;
  SQLINTEGER datetimeIntervalPrecision = 0;
  SQLULEN length = 0;
  SQLSMALLINT precision = 0;
  SQLSMALLINT scale = 0;
  SQLLEN octetLength = 0;
  SQLINTEGER numPrecRadix = 0;
  // application buffers
  SQLPOINTER dataPtr = nullptr;
  SQLLEN* indicatorPtr = nullptr;
  SQLLEN* octetLengthPtr = nullptr;
  // what the implementation says of a column or parameter
  SQLSMALLINT parameterType = SQL_PARAM_INPUT;
  SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
  SQLSMALLINT unnamed = SQL_UNNAMED;
  SQLSMALLINT isUnsigned = SQL_FALSE;
  SQLSMALLINT fixedPrecScale = SQL_FALSE;
  SQLINTEGER caseSensitive = SQL_FALSE;
  SQLINTEGER autoUniqueValue = SQL_FALSE;
  SQLSMALLINT rowver = SQL_FALSE;
  SQLSMALLINT searchable = SQL_PRED_SEARCHABLE;
  SQLSMALLINT updatable = SQL_ATTR_READWRITE_UNKNOWN;
  SQLLEN displaySize = 0;
  std::string name;
  std::string label;
  std::string baseColumnName;
  std::string baseTableName;
  std::string tableName;
  std::string schemaName;
  std::string catalogName;
  std::string typeName;
  std::string localTypeName;
  std::string literalPrefix;
  std::string literalSuffix;
};

class Descriptor {
 public:
  Descriptor(DescKind kind, SQLSMALLINT allocType);

  DescKind Kind() const { return m_kind; }
  bool IsApplication() const { return m_kind == DescKind::AppRow || m_kind == DescKind::AppParam; }

  DescHeader header;

  SQLSMALLINT Count() const { return static_cast<SQLSMALLINT>(m_records.size()); }
  // Drops the records past `count`, or adds default ones up to it.
  void SetCount(SQLSMALLINT count);
  // `count` default records, as after Clear and SetCount, reusing the storage of those it had.
  void ResetRecords(SQLSMALLINT count);
  // The description stamp of the columns the records were last filled from (see
  // IColumns::GetDescriptionStamp); 0 once anything else may have changed them: every member
  // that hands out or changes a record clears it.
  std::uint64_t DescribedStamp() const { return m_describedStamp; }
  void MarkDescribed(std::uint64_t stamp) { m_describedStamp = stamp; }
  // Clear, keeping the records aside while they hold the description of one column list: the
  // next statement often describes the same columns again (see RestoreDescribed).
  void SetAside();
  // The records set aside, when they were described from the columns of `stamp` (not 0); false,
  // changing nothing, otherwise.
  bool RestoreDescribed(std::uint64_t stamp);
  // Record `number` (from 1), added with those before it when the count is lower.
  DescRecord& Record(SQLSMALLINT number);
  // Null past the count.
  const DescRecord* FindRecord(SQLSMALLINT number) const;
  DescRecord* FindRecord(SQLSMALLINT number);

  // The record's data pointer goes; the count drops to the last record still bound.
  void Unbind(SQLSMALLINT number);
  // Every record goes (SQLFreeStmt with SQL_UNBIND or SQL_RESET_PARAMS).
  void Clear() {
    m_records.clear();
    m_describedStamp = 0;
  }
  // SQLCopyDesc: the header (but the allocation type) and every record.
  void CopyFrom(const Descriptor& source);

  // Sets the type from a concise type code, with the defaults that the standard gives the
  // length, precision and scale of that type.
  void SetType(DescRecord& record, SQLSMALLINT conciseType) const;
  // For a verbose SQL_DATETIME or SQL_INTERVAL type: the subcode completes the concise type.
  static void SetDatetimeIntervalCode(DescRecord& record, SQLSMALLINT code);

  // HY021 when the record's fields do not describe a usable buffer or parameter (checked when
  // a data pointer is set, and by the binding functions).
  void CheckConsistency(const DescRecord& record) const;

 private:
  // A record as SetCount adds it: an implementation descriptor's has no type yet.
  DescRecord BlankRecord() const;

  DescKind m_kind;
  std::vector<DescRecord> m_records;
  std::uint64_t m_describedStamp = 0;
  std::vector<DescRecord> m_asideRecords;
  std::uint64_t m_asideStamp = 0;
};

// The verbose type (SQL_DATETIME, SQL_INTERVAL or the type itself) and subcode of a concise type.
SQLSMALLINT VerboseTypeOf(SQLSMALLINT conciseType);
SQLSMALLINT SubcodeOf(SQLSMALLINT conciseType);

}  // namespace Kit
