// SQLGetDescField, SQLSetDescField, SQLGetDescRec, SQLSetDescRec and SQLCopyDesc. A call on an
// implicit descriptor also takes its statement's lock, so that it never meets a fetch or an
// execution of that statement half-way. An explicit descriptor has only its own lock: the
// application must not change it while a statement using it runs on another thread, as it
// must not change the buffers it bound.

#include "ApiCall.h"
#include "ApiText.h"
#include "DescriptorFields.h"
#include "MessageText.h"
#include "OdbcError.h"
#include "RowDescription.h"
#include "ValueOut.h"

#include <exception>
#include <optional>

using namespace Kit;

namespace {

// An implicit descriptor's statement, locked after the descriptor itself (no lock for an explicit one).
std::unique_lock<std::mutex> LockOwner(DescHandle& desc) {
  if (StmtHandle* owner = desc.Owner()) return std::unique_lock<std::mutex>(owner->Mutex());
  return {};
}

template <typename Body>
SQLRETURN DescriptorCall(SQLHDESC handle, Body&& body) {
  return ApiCall<DescHandle>(handle, [&](DescHandle& desc) -> SQLRETURN {
    const std::unique_lock<std::mutex> statementLock = LockOwner(desc);
    // freed with its statement while this call waited for the statement's lock
    if (desc.IsRetired()) return SQL_INVALID_HANDLE;
    return body(desc);
  });
}

// An implementation row descriptor describes nothing until its statement is prepared or executed.
void CheckReadable(DescHandle& desc) {
  if (desc.Desc().Kind() == DescKind::ImpRow && desc.Owner()->state == StmtState::Allocated)
    ThrowOdbcError(DIAG_STMT_NOT_PREPARED, "Associated statement is not prepared");
}

[[noreturn]] void CannotModifyIrd() {
  ThrowOdbcError(DIAG_CANNOT_MODIFY_IRD, "Cannot modify an implementation row descriptor");
}

SQLRETURN GetDescField(SQLHDESC handle, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER capacity,
                       SQLINTEGER* length, bool wide) {
  return DescriptorCall(handle, [&](DescHandle& desc) {
    CheckReadable(desc);
    if (field == SQL_DESC_BASE_COLUMN_NAME && desc.Desc().Kind() == DescKind::ImpRow) {
      SessionLock session(*desc.Owner());
      DescribeBaseColumnName(*desc.Owner(), record, desc.Diag());
    }
    return GetDescriptorField(desc.Desc(), record, field, value, capacity, length, wide, desc.Diag());
  });
}

SQLRETURN SetDescField(SQLHDESC handle, SQLSMALLINT record, SQLSMALLINT field, SQLPOINTER value, SQLINTEGER length,
                       bool wide) {
  return DescriptorCall(handle, [&](DescHandle& desc) {
    SetDescriptorField(desc.Desc(), record, field, value, length, wide);
    return SQL_SUCCESS;
  });
}

SQLRETURN GetDescRec(SQLHDESC handle, SQLSMALLINT number, SQLPOINTER name, SQLSMALLINT capacity,
                     SQLSMALLINT* nameLength, SQLSMALLINT* type, SQLSMALLINT* subtype, SQLLEN* length,
                     SQLSMALLINT* precision, SQLSMALLINT* scale, SQLSMALLINT* nullable, bool wide) {
  return DescriptorCall(handle, [&](DescHandle& desc) {
    CheckReadable(desc);
    if (number < 1) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
    if (capacity < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
    const DescRecord* record = desc.Desc().FindRecord(number);
    if (record == nullptr) return SQL_NO_DATA;
    const OutText out = OutText::InChars(name, capacity, wide);
    SQLLEN bytes = 0;
    const bool truncated = out.Write(record->name, &bytes);
    StoreLength16(nameLength, out.ToChars(bytes));
    StoreValue<SQLSMALLINT>(type, record->type);
    StoreValue<SQLSMALLINT>(subtype, record->datetimeIntervalCode);
    StoreValue<SQLLEN>(length, record->octetLength);
    StoreValue<SQLSMALLINT>(precision, record->precision);
    StoreValue<SQLSMALLINT>(scale, record->scale);
    StoreValue<SQLSMALLINT>(nullable, record->nullable);
    if (!truncated) return SQL_SUCCESS;
    desc.Diag().Add(MakeRecord("01004", 0, KitMessageText("String data, right truncated"), -1, -1));
    return SQL_SUCCESS_WITH_INFO;
  });
}

SQLRETURN SetDescRec(SQLHDESC handle, SQLSMALLINT number, SQLSMALLINT type, SQLSMALLINT subtype, SQLLEN length,
                     SQLSMALLINT precision, SQLSMALLINT scale, SQLPOINTER data, SQLLEN* octetLengthPtr,
                     SQLLEN* indicatorPtr) {
  return DescriptorCall(handle, [&](DescHandle& handleRef) {
    Descriptor& desc = handleRef.Desc();
    if (desc.Kind() == DescKind::ImpRow) CannotModifyIrd();
    if (number < 1) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
    DescRecord& record = desc.Record(number);
    if (type == SQL_DATETIME || type == SQL_INTERVAL) {
      record.type = type;
      Descriptor::SetDatetimeIntervalCode(record, subtype);
    } else {
      desc.SetType(record, type);
    }
    record.octetLength = length;
    record.precision = precision;
    record.scale = scale;
    record.octetLengthPtr = octetLengthPtr;
    record.indicatorPtr = indicatorPtr;
    record.dataPtr = nullptr;
    if (data != nullptr) desc.CheckConsistency(record);
    if (desc.IsApplication()) record.dataPtr = data;
    return SQL_SUCCESS;
  });
}

// SQLCopyDesc's source, copied under its own lock and its statement's. Its failures go to
// `failure`, not to its own diagnostics.
SQLRETURN ReadSource(SQLHDESC handle, std::optional<Descriptor>& copy, std::exception_ptr& failure) {
  const HandleUse use(handle, SQL_HANDLE_DESC);
  auto* source = static_cast<DescHandle*>(use.Get());
  if (source == nullptr) return SQL_INVALID_HANDLE;
  const std::lock_guard<std::mutex> lock(source->Mutex());
  const std::unique_lock<std::mutex> statementLock = LockOwner(*source);
  if (source->IsRetired()) return SQL_INVALID_HANDLE;
  try {
    CheckReadable(*source);
    copy.emplace(source->Desc().Kind(), SQL_DESC_ALLOC_USER);
    copy->CopyFrom(source->Desc());
  } catch (...) {
    failure = std::current_exception();
  }
  return SQL_SUCCESS;
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLGetDescField(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT FieldIdentifier,
                                          SQLPOINTER Value, SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
  return GetDescField(DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength, StringLength, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetDescFieldW(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLSMALLINT iField, SQLPOINTER rgbValue,
                                           SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
  return GetDescField(hdesc, iRecord, iField, rgbValue, cbValueMax, pcbValue, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLSetDescField(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT FieldIdentifier,
                                          SQLPOINTER Value, SQLINTEGER BufferLength) {
  return SetDescField(DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLSetDescFieldW(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber,
                                           SQLSMALLINT FieldIdentifier, SQLPOINTER Value, SQLINTEGER BufferLength) {
  return SetDescField(DescriptorHandle, RecNumber, FieldIdentifier, Value, BufferLength, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetDescRec(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLCHAR* Name,
                                        SQLSMALLINT BufferLength, SQLSMALLINT* StringLength, SQLSMALLINT* Type,
                                        SQLSMALLINT* SubType, SQLLEN* Length, SQLSMALLINT* Precision,
                                        SQLSMALLINT* Scale, SQLSMALLINT* Nullable) {
  return GetDescRec(DescriptorHandle, RecNumber, Name, BufferLength, StringLength, Type, SubType, Length, Precision,
                    Scale, Nullable, false);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetDescRecW(SQLHDESC hdesc, SQLSMALLINT iRecord, SQLWCHAR* szName, SQLSMALLINT cbNameMax,
                                         SQLSMALLINT* pcbName, SQLSMALLINT* pfType, SQLSMALLINT* pfSubType,
                                         SQLLEN* pLength, SQLSMALLINT* pPrecision, SQLSMALLINT* pScale,
                                         SQLSMALLINT* pNullable) {
  return GetDescRec(hdesc, iRecord, szName, cbNameMax, pcbName, pfType, pfSubType, pLength, pPrecision, pScale,
                    pNullable, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLSetDescRec(SQLHDESC DescriptorHandle, SQLSMALLINT RecNumber, SQLSMALLINT Type,
                                        SQLSMALLINT SubType, SQLLEN Length, SQLSMALLINT Precision, SQLSMALLINT Scale,
                                        SQLPOINTER Data, SQLLEN* StringLength, SQLLEN* Indicator) {
  return SetDescRec(DescriptorHandle, RecNumber, Type, SubType, Length, Precision, Scale, Data, StringLength,
                    Indicator);
}

// The source is read under its own locks into a copy, and the copy written to the target under
// the target's: holding both at once, two threads copying in opposite directions would each wait
// for the other for good.
KIT_ODBC_EXPORT SQLRETURN SQLCopyDesc(SQLHDESC SourceDescHandle, SQLHDESC TargetDescHandle) {
  std::optional<Descriptor> copy;
  std::exception_ptr unreadable;  // reported on the target, as every failure of the copy
  const SQLRETURN read = ReadSource(SourceDescHandle, copy, unreadable);
  if (read != SQL_SUCCESS) return read;
  return DescriptorCall(TargetDescHandle, [&](DescHandle& target) {
    if (target.Desc().Kind() == DescKind::ImpRow) CannotModifyIrd();
    if (unreadable) std::rethrow_exception(unreadable);
    target.Desc().CopyFrom(*copy);
    return SQL_SUCCESS;
  });
}
