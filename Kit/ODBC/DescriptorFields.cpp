/*
 * Reads and writes single descriptor fields by id. Two tables, one for the header and one for the
 * records, pair an id with a pointer to the member that holds it and with the descriptor kinds
 * that may read or write it. The two public functions find the entry and check the kind, then Read
 * and Write move the value in the form the member's type calls for. SQL_DESC_COUNT is in neither
 * table and goes through the descriptor's own Count and SetCount. Record writes pass through
 * SetRecordField, which adds the effects on type and binding.
 */
#include "DescriptorFields.h"

#include <algorithm>
#include <iterator>
#include <variant>

#include "ApiText.h"
#include "ErrorRecords.h"
#include "MessageText.h"
#include "OdbcError.h"
#include "ValueOut.h"
#include "WideChars.h"

namespace Kit {
namespace {

// Kinds of descriptor, as bits.
enum : unsigned { ARD = 1, APD = 2, IRD = 4, IPD = 8, APP = ARD | APD, ALL = APP | IRD | IPD };

// The alternative held here decides how Read and Write treat the value: as text, pointer or
// number. A member whose type is not listed cannot be put in a table.
template <typename S>
using Member = std::variant<SQLSMALLINT S::*, SQLINTEGER S::*, SQLLEN S::*, SQLULEN S::*, SQLPOINTER S::*,
                            SQLLEN* S::*, SQLULEN* S::*, SQLUSMALLINT* S::*, std::string S::*>;

template <typename S>
struct Field {
  SQLSMALLINT id;
  Member<S> member;
  // Both masks are tested against the single bit from KindBit; a zero in `writable` refuses the
  // write for every kind.
  unsigned readable;
  unsigned writable;
};

// This table is searched before the record table, so an id must not stand in both. The order of
// the entries does not matter.
const Field<DescHeader> kHeaderFields[] = {
    {SQL_DESC_ALLOC_TYPE, &DescHeader::allocType, ALL, 0},
    {SQL_DESC_ARRAY_SIZE, &DescHeader::arraySize, APP, APP},
    {SQL_DESC_ARRAY_STATUS_PTR, &DescHeader::arrayStatusPtr, ALL, ALL},
    {SQL_DESC_BIND_OFFSET_PTR, &DescHeader::bindOffsetPtr, APP, APP},
    {SQL_DESC_BIND_TYPE, &DescHeader::bindType, APP, APP},
    {SQL_DESC_ROWS_PROCESSED_PTR, &DescHeader::rowsProcessedPtr, IRD | IPD, IRD | IPD},
};

// Example: SQL_DESC_NAME is readable for IRD | IPD, which is 12. An application row descriptor has
// bit 1, and 12 & 1 is 0, so the request ends in InvalidField.
const Field<DescRecord> kRecordFields[] = {
    {SQL_DESC_AUTO_UNIQUE_VALUE, &DescRecord::autoUniqueValue, IRD, 0},
    {SQL_DESC_BASE_COLUMN_NAME, &DescRecord::baseColumnName, IRD, 0},
    {SQL_DESC_BASE_TABLE_NAME, &DescRecord::baseTableName, IRD, 0},
    {SQL_DESC_CASE_SENSITIVE, &DescRecord::caseSensitive, IRD | IPD, 0},
    {SQL_DESC_CATALOG_NAME, &DescRecord::catalogName, IRD, 0},
    {SQL_DESC_CONCISE_TYPE, &DescRecord::conciseType, ALL, APP | IPD},
    {SQL_DESC_DATA_PTR, &DescRecord::dataPtr, APP, APP | IPD},
    {SQL_DESC_DATETIME_INTERVAL_CODE, &DescRecord::datetimeIntervalCode, ALL, APP | IPD},
    {SQL_DESC_DATETIME_INTERVAL_PRECISION, &DescRecord::datetimeIntervalPrecision, ALL, APP | IPD},
    {SQL_DESC_DISPLAY_SIZE, &DescRecord::displaySize, IRD, 0},
    {SQL_DESC_FIXED_PREC_SCALE, &DescRecord::fixedPrecScale, IRD | IPD, 0},
    {SQL_DESC_INDICATOR_PTR, &DescRecord::indicatorPtr, APP, APP},
    {SQL_DESC_LABEL, &DescRecord::label, IRD, 0},
    {SQL_DESC_LENGTH, &DescRecord::length, ALL, APP | IPD},
    {SQL_DESC_LITERAL_PREFIX, &DescRecord::literalPrefix, IRD, 0},
    {SQL_DESC_LITERAL_SUFFIX, &DescRecord::literalSuffix, IRD, 0},
    {SQL_DESC_LOCAL_TYPE_NAME, &DescRecord::localTypeName, IRD | IPD, 0},
    {SQL_DESC_NAME, &DescRecord::name, IRD | IPD, IPD},
    {SQL_DESC_NULLABLE, &DescRecord::nullable, IRD | IPD, 0},
    {SQL_DESC_NUM_PREC_RADIX, &DescRecord::numPrecRadix, ALL, APP | IPD},
    {SQL_DESC_OCTET_LENGTH, &DescRecord::octetLength, ALL, APP | IPD},
    {SQL_DESC_OCTET_LENGTH_PTR, &DescRecord::octetLengthPtr, APP, APP},
    {SQL_DESC_PARAMETER_TYPE, &DescRecord::parameterType, IPD, IPD},
    {SQL_DESC_PRECISION, &DescRecord::precision, ALL, APP | IPD},
    {SQL_DESC_ROWVER, &DescRecord::rowver, IRD | IPD, 0},
    {SQL_DESC_SCALE, &DescRecord::scale, ALL, APP | IPD},
    {SQL_DESC_SCHEMA_NAME, &DescRecord::schemaName, IRD, 0},
    {SQL_DESC_SEARCHABLE, &DescRecord::searchable, IRD, 0},
    {SQL_DESC_TABLE_NAME, &DescRecord::tableName, IRD, 0},
    {SQL_DESC_TYPE, &DescRecord::type, ALL, APP | IPD},
    {SQL_DESC_TYPE_NAME, &DescRecord::typeName, IRD | IPD, 0},
    {SQL_DESC_UNNAMED, &DescRecord::unnamed, IRD | IPD, IPD},
    {SQL_DESC_UNSIGNED, &DescRecord::isUnsigned, IRD | IPD, 0},
    {SQL_DESC_UPDATABLE, &DescRecord::updatable, IRD, 0},
};

// A kind not named in a case counts as an implementation parameter descriptor, so a further
// DescKind value would need its own case.
unsigned KindBit(DescKind kind) {
  switch (kind) {
    case DescKind::AppRow:
      return ARD;
    case DescKind::AppParam:
      return APD;
    case DescKind::ImpRow:
      return IRD;
    default:
      return IPD;
  }
}

// Returns a pointer into the static table, or null for an id it does not hold; callers rely on the
// null to try the next table.
template <typename S, std::size_t N>
const Field<S>* Find(const Field<S> (&table)[N], SQLSMALLINT id) {
  const auto it = std::find_if(std::begin(table), std::end(table), [&](const Field<S>& f) { return f.id == id; });
  return it == std::end(table) ? nullptr : it;
}

// It must not return: callers go on to use the entry pointer that their check may just have found
// null.
[[noreturn]] void InvalidField() {
  ThrowOdbcError(DIAG_INVALID_DESC_FIELD_ID, "Invalid descriptor field identifier");
}

template <typename S>
SQLRETURN Read(const S& holder, const Member<S>& member, SQLPOINTER value, SQLINTEGER capacity, SQLINTEGER* length,
               bool wide, Diagnostics& diag) {
  if (const auto* text = std::get_if<std::string S::*>(&member)) {
    // Only texts look at the capacity; for a number or pointer the caller's buffer is taken to be
    // large enough.
    if (capacity < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
    SQLLEN bytes = 0;
    const bool truncated = OutText(value, capacity, wide).Write(holder.*(*text), &bytes);
    // Stored before the truncation test, so the caller gets a length in both outcomes.
    StoreValue<SQLINTEGER>(length, bytes);
    if (!truncated) return SQL_SUCCESS;
    // Negative row and column numbers are turned by MakeRecord into the "no row" and "no column"
    // values.
    diag.Add(MakeRecord("01004", 0, KitMessageText("String data, right truncated"), -1, -1));
    return SQL_SUCCESS_WITH_INFO;
  }
  std::visit(
      [&](auto pointer) {
        using T = std::remove_reference_t<decltype(holder.*pointer)>;
        // std::visit compiles this body for every alternative, so the text case, already answered
        // above, has to be excluded at compile time. The type is const here because `holder` is.
        if constexpr (!std::is_same_v<T, const std::string>) {
          StoreValue<std::remove_const_t<T>>(value, holder.*pointer);
          StoreValue<SQLINTEGER>(length, sizeof(T));
        }
      },
      member);
  return SQL_SUCCESS;
}

template <typename S>
void Write(S& holder, const Member<S>& member, SQLPOINTER value, SQLINTEGER length, bool wide) {
  std::visit(
      [&](auto pointer) {
        using T = std::remove_reference_t<decltype(holder.*pointer)>;
        if constexpr (std::is_same_v<T, std::string>) {
          // The length arrives in bytes while ReadText gets units: 10 bytes of two-byte units
          // become 5. A negative length such as SQL_NTS is a marker and must not be divided.
          if (length >= 0 && wide) length /= static_cast<SQLINTEGER>(WideUnitBytes());
          holder.*pointer = ReadText(value, length, wide);
        } else if constexpr (std::is_pointer_v<T>) {
          holder.*pointer = static_cast<T>(value);
        } else {
          // The number is carried in the pointer's own bits, so it passes through intptr_t before
          // it is narrowed to the member's width.
          holder.*pointer = static_cast<T>(reinterpret_cast<intptr_t>(value));
        }
      },
      member);
}

void SetHeaderField(Descriptor& desc, const Field<DescHeader>& field, SQLPOINTER value, SQLINTEGER length) {
  const auto number = reinterpret_cast<intptr_t>(value);
  // The comparison is signed, so an array size of 0 is refused and so is one whose top bit is set.
  if (field.id == SQL_DESC_ARRAY_SIZE && number < 1) ThrowOdbcError(DIAG_INVALID_ATTR_VALUE, "Invalid attribute value");
  // No header member is a text, so the `wide` flag has no effect and false will do.
  Write(desc.header, field.member, value, length, false);
}

void SetRecordField(Descriptor& desc, SQLSMALLINT recordNumber, const Field<DescRecord>& field, SQLPOINTER value,
                    SQLINTEGER length, bool wide) {
  if (recordNumber < 1) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  // Meaningful only for the type and interval code cases below; other fields take `value` itself.
  const auto number = static_cast<SQLSMALLINT>(reinterpret_cast<intptr_t>(value));
  if (field.id == SQL_DESC_DATA_PTR) {
    DescRecord& record = desc.Record(recordNumber);
    // The check runs before the assignment, so when it throws the old binding stays. A null
    // pointer unbinds and needs no check.
    if (value != nullptr) desc.CheckConsistency(record);
    // On an implementation parameter descriptor nothing is stored: writing the pointer there
    // serves only to run the consistency check.
    if (desc.IsApplication()) record.dataPtr = value;
    return;
  }
  DescRecord& record = desc.Record(recordNumber);
  // A buffer bound under the old description may not fit the new one, so applications must set the
  // data pointer last. Setting type, data pointer and then precision leaves the record unbound.
  // The reset comes before the switch, so it stands even if a case below throws.
  if (field.id != SQL_DESC_INDICATOR_PTR && field.id != SQL_DESC_OCTET_LENGTH_PTR) record.dataPtr = nullptr;
  switch (field.id) {
    case SQL_DESC_TYPE:
      // These two verbose types name no complete type by themselves. The concise type holds the
      // same value and the code is 0 until SQL_DESC_DATETIME_INTERVAL_CODE is set, as with
      // SQL_DATETIME followed by SQL_CODE_DATE.
      if (number == SQL_DATETIME || number == SQL_INTERVAL) {
        record.type = record.conciseType = number;
        record.datetimeIntervalCode = 0;
      } else {
        desc.SetType(record, number);
      }
      return;
    case SQL_DESC_CONCISE_TYPE:
      desc.SetType(record, number);
      return;
    case SQL_DESC_DATETIME_INTERVAL_CODE:
      // The verbose type must be set first, as a code means nothing without it.
      if (record.type != SQL_DATETIME && record.type != SQL_INTERVAL)
        ThrowOdbcError(DIAG_INCONSISTENT_DESC_INFO, "Inconsistent descriptor information");
      Descriptor::SetDatetimeIntervalCode(record, number);
      return;
    default:
      Write(record, field.member, value, length, wide);
  }
}

}  // namespace

SQLRETURN GetDescriptorField(const Descriptor& desc, SQLSMALLINT recordNumber, SQLSMALLINT field, SQLPOINTER value,
                             SQLINTEGER capacity, SQLINTEGER* length, bool wide, Diagnostics& diag) {
  const unsigned kind = KindBit(desc.Kind());
  // Answered for every descriptor kind; the record number and capacity are ignored.
  if (field == SQL_DESC_COUNT) {
    StoreValue<SQLSMALLINT>(value, desc.Count());
    StoreValue<SQLINTEGER>(length, sizeof(SQLSMALLINT));
    return SQL_SUCCESS;
  }
  if (const auto* header = Find(kHeaderFields, field)) {
    if ((header->readable & kind) == 0) InvalidField();
    return Read(desc.header, header->member, value, capacity, length, wide, diag);
  }
  const auto* entry = Find(kRecordFields, field);
  // The field is judged before the record number, so an unknown field with record 0 reports HY091
  // and not 07009.
  if (entry == nullptr || (entry->readable & kind) == 0) InvalidField();
  if (recordNumber < 1) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  const DescRecord* record = desc.FindRecord(recordNumber);
  // Nothing is written to `value` or `length` in this case.
  if (record == nullptr) return SQL_NO_DATA;
  return Read(*record, entry->member, value, capacity, length, wide, diag);
}

void SetDescriptorField(Descriptor& desc, SQLSMALLINT recordNumber, SQLSMALLINT field, SQLPOINTER value,
                        SQLINTEGER length, bool wide) {
  if (desc.Kind() == DescKind::ImpRow)
    ThrowOdbcError(DIAG_CANNOT_MODIFY_IRD, "Cannot modify an implementation row descriptor");
  const unsigned kind = KindBit(desc.Kind());
  if (field == SQL_DESC_COUNT) {
    desc.SetCount(static_cast<SQLSMALLINT>(reinterpret_cast<intptr_t>(value)));
    return;
  }
  if (const auto* header = Find(kHeaderFields, field)) {
    if ((header->writable & kind) == 0) InvalidField();
    SetHeaderField(desc, *header, value, length);
    return;
  }
  const auto* entry = Find(kRecordFields, field);
  // As in reading, a bad field is reported ahead of a bad record number, which SetRecordField
  // checks.
  if (entry == nullptr || (entry->writable & kind) == 0) InvalidField();
  SetRecordField(desc, recordNumber, *entry, value, length, wide);
}

}  // namespace Kit
