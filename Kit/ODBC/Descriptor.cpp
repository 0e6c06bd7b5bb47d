/*
 * Keeps a descriptor's records and the rules that tie their type fields together. A nonzero
 * m_describedStamp says the records still match one described column list; the members that change
 * records or hand out writable ones reset it, while CopyFrom takes over the source's. SetAside and
 * RestoreDescribed swap such a list out and back in, to spare a new description. SetType and
 * SetDatetimeIntervalCode keep the concise type, verbose type and subcode in step, and
 * CheckConsistency judges the result by the concise type.
 */
#include "Descriptor.h"

#include <algorithm>

#include "OdbcError.h"
#include "TypeCategory.h"

namespace Kit {
namespace {

constexpr SQLSMALLINT kMaxNumericPrecision = 38;

// Relies on the interval codes being contiguous, from 101 to 113.
bool IsIntervalCode(SQLSMALLINT type) { return type >= SQL_INTERVAL_YEAR && type <= SQL_INTERVAL_MINUTE_TO_SECOND; }

bool HasSeconds(SQLSMALLINT type) {
  return type == SQL_INTERVAL_SECOND || type == SQL_INTERVAL_DAY_TO_SECOND || type == SQL_INTERVAL_HOUR_TO_SECOND ||
         type == SQL_INTERVAL_MINUTE_TO_SECOND;
}

[[noreturn]] void Inconsistent() {
  ThrowOdbcError(DIAG_INCONSISTENT_DESC_INFO, "Inconsistent descriptor information");
}

}  // namespace

SQLSMALLINT VerboseTypeOf(SQLSMALLINT conciseType) {
  if (conciseType >= SQL_TYPE_DATE && conciseType <= SQL_TYPE_TIMESTAMP) return SQL_DATETIME;
  if (IsIntervalCode(conciseType)) return SQL_INTERVAL;
  return conciseType;
}

// The inverse of SetDatetimeIntervalCode: SQL_TYPE_TIMESTAMP gives 93 - 91 + 1 = 3, and
// SQL_INTERVAL_DAY_TO_SECOND gives 110 - 100 = 10. Types without a subcode give 0.
SQLSMALLINT SubcodeOf(SQLSMALLINT conciseType) {
  if (conciseType >= SQL_TYPE_DATE && conciseType <= SQL_TYPE_TIMESTAMP) return conciseType - SQL_TYPE_DATE + SQL_CODE_DATE;
  if (IsIntervalCode(conciseType)) return conciseType - 100;
  return 0;
}

Descriptor::Descriptor(DescKind kind, SQLSMALLINT allocType) : m_kind(kind) { header.allocType = allocType; }

DescRecord Descriptor::BlankRecord() const {
  DescRecord blank;
  if (!IsApplication()) blank.type = blank.conciseType = 0;
  return blank;
}

// Records that stay within the count keep their contents; only added ones are blank. A negative
// count throws before anything changes, unlike in ResetRecords, which empties the descriptor
// first.
void Descriptor::SetCount(SQLSMALLINT count) {
  if (count < 0) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  m_describedStamp = 0;
  m_records.resize(static_cast<std::size_t>(count), BlankRecord());
}

void Descriptor::ResetRecords(SQLSMALLINT count) {
  if (count < 0) {
    Clear();
    ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  }
  m_describedStamp = 0;
  const DescRecord blank = BlankRecord();
  // Going from 5 records to 3 blanks three and drops two; going from 2 to 3 blanks two and adds
  // one.
  const std::size_t kept = std::min(m_records.size(), static_cast<std::size_t>(count));
  // assigning keeps the strings' buffers, where clearing would free them for the next describe
  for (std::size_t i = 0; i < kept; ++i) m_records[i] = blank;
  m_records.resize(static_cast<std::size_t>(count), blank);
}

void Descriptor::SetAside() {
  // Records without a stamp are simply dropped, and a list set aside earlier stays available. The
  // stamp must be saved before Clear, which zeroes it and also empties the older records that the
  // swap brought in.
  if (m_describedStamp != 0) {
    m_records.swap(m_asideRecords);
    m_asideStamp = m_describedStamp;
  }
  Clear();
}

bool Descriptor::RestoreDescribed(std::uint64_t stamp) {
  // 0 marks an empty aside slot, so it can never count as a match. After the swap the slot holds
  // the records that were current, and zeroing its stamp keeps them from being restored.
  if (stamp == 0 || stamp != m_asideStamp) return false;
  m_records.swap(m_asideRecords);
  m_describedStamp = stamp;
  m_asideStamp = 0;
  return true;
}

DescRecord& Descriptor::Record(SQLSMALLINT number) {
  if (number < 1) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  if (number > Count()) SetCount(number);
  // The caller may write through the reference, so the stamp goes even when no record was added.
  // Growing the count later can move the records and leave the reference dangling.
  m_describedStamp = 0;
  return m_records[static_cast<std::size_t>(number - 1)];
}

const DescRecord* Descriptor::FindRecord(SQLSMALLINT number) const {
  if (number < 1 || number > Count()) return nullptr;
  return &m_records[static_cast<std::size_t>(number - 1)];
}

DescRecord* Descriptor::FindRecord(SQLSMALLINT number) {
  // Cleared even when the result is null, since a caller with a non-const descriptor gets write
  // access.
  m_describedStamp = 0;
  return const_cast<DescRecord*>(static_cast<const Descriptor*>(this)->FindRecord(number));
}

void Descriptor::Unbind(SQLSMALLINT number) {
  DescRecord* record = FindRecord(number);
  if (record == nullptr) return;
  record->dataPtr = nullptr;
  record->indicatorPtr = nullptr;
  record->octetLengthPtr = nullptr;
  // With records 1 and 3 bound out of 3, unbinding 3 also drops the unbound 2 and leaves a count
  // of 1; unbinding 1 instead leaves the count at 3.
  SQLSMALLINT count = Count();
  while (count > 0 && m_records[static_cast<std::size_t>(count - 1)].dataPtr == nullptr) --count;
  m_records.resize(static_cast<std::size_t>(count));
}

void Descriptor::CopyFrom(const Descriptor& source) {
  // How this descriptor was allocated does not change with its contents, so the allocation type
  // survives the header copy. The kind and the records set aside stay as well.
  const SQLSMALLINT allocType = header.allocType;
  header = source.header;
  header.allocType = allocType;
  m_records = source.m_records;
  m_describedStamp = source.m_describedStamp;
}

void Descriptor::SetType(DescRecord& record, SQLSMALLINT conciseType) const {
  conciseType = ConciseDateTimeType(conciseType);  // the ODBC 2 date and time codes
  record.conciseType = conciseType;
  record.type = VerboseTypeOf(conciseType);
  record.datetimeIntervalCode = SubcodeOf(conciseType);
  // The kind decides whether the code is read as a C type or an SQL type. Fields that the chosen
  // case does not set keep their earlier values.
  const TypeCategory category = IsApplication() ? CategoryOfCType(conciseType) : CategoryOfSqlType(conciseType);
  switch (category) {
    case TypeCategory::Character:
    case TypeCategory::WideCharacter:
      record.length = 1;
      record.precision = 0;
      break;
    case TypeCategory::Date:
    case TypeCategory::Time:
      record.precision = 0;
      break;
    case TypeCategory::Timestamp:
      record.precision = 6;
      break;
    case TypeCategory::ExactNumeric:
      record.precision = kMaxNumericPrecision;
      record.scale = 0;
      break;
    case TypeCategory::YearMonthInterval:
    case TypeCategory::DaySecondInterval:
      record.datetimeIntervalPrecision = 2;
      // SQL_INTERVAL_DAY_TO_SECOND gets 6 digits of fractional seconds; an interval without
      // seconds, such as year to month, gets 0.
      record.precision = HasSeconds(conciseType) ? 6 : 0;
      break;
    default:
      if (conciseType == SQL_FLOAT) record.precision = 53;
      break;
  }
}

// record.type must be set first, since it selects the formula: code 3 under SQL_DATETIME gives 91
// + 3 - 1 = 93, and code 10 under SQL_INTERVAL gives 110. With any other type only the subcode is
// stored.
void Descriptor::SetDatetimeIntervalCode(DescRecord& record, SQLSMALLINT code) {
  record.datetimeIntervalCode = code;
  if (record.type == SQL_DATETIME) record.conciseType = SQL_TYPE_DATE + code - SQL_CODE_DATE;
  if (record.type == SQL_INTERVAL) record.conciseType = 100 + code;
}

void Descriptor::CheckConsistency(const DescRecord& record) const {
  const SQLSMALLINT type = record.conciseType;
  if (type == SQL_DATETIME || type == SQL_INTERVAL) Inconsistent();  // verbose type without its subcode
  if (IsApplication()) {
    // SQL_C_DEFAULT passes for a buffer, because its C type then follows from the SQL type.
    if (type != SQL_C_DEFAULT && CategoryOfCType(type) == TypeCategory::Unknown) Inconsistent();
  } else if (CategoryOfSqlType(type) == TypeCategory::Unknown) {
    Inconsistent();
  }
  const bool numeric = IsApplication() ? type == SQL_C_NUMERIC : (type == SQL_NUMERIC || type == SQL_DECIMAL);
  const SQLSMALLINT maxPrecision = IsApplication() ? kMaxNumericPrecision : MAX_SQL_NUMERIC_PRECISION;
  // The scale must lie between 0 and the precision: precision 10 with scale 2 passes, precision 5
  // with scale 6 does not.
  if (numeric && (record.precision < 1 || record.precision > maxPrecision || record.scale < 0 ||
                  record.scale > record.precision))
    Inconsistent();
  if (IsIntervalCode(type) && (record.datetimeIntervalPrecision < 1 || record.datetimeIntervalPrecision > 9 ||
                               record.precision < 0 || record.precision > 9))
    Inconsistent();
}

}  // namespace Kit
