// SQLGetDiagRec and SQLGetDiagField: they read a handle's diagnostic area without
// clearing it, and post nothing of their own.

#include "ApiCall.h"
#include "ApiText.h"
#include "ValueOut.h"

using namespace Kit;

namespace {

// Runs read(diag) under the handle's lock; SQL_INVALID_HANDLE for an unknown handle.
template <typename Read>
SQLRETURN ReadDiagnostics(SQLSMALLINT handleType, SQLHANDLE handle, Read&& read) {
  // Declared before the lock and so destroyed after it: the mutex belongs to the handle and must
  // be released while the handle is still in use.
  const HandleUse use(handle, handleType);
  Handle* h = use.Get();
  if (h == nullptr) return SQL_INVALID_HANDLE;
  std::lock_guard<std::mutex> lock(h->Mutex());
  // Tested again under the lock, because another thread may have retired the handle while this one
  // waited for the mutex.
  if (h->IsRetired()) return SQL_INVALID_HANDLE;
  // No exception may cross the C interface. The failure is reported by the return code alone,
  // since a new record would change the area being read.
  try {
    return read(*h);
  } catch (...) {
    return SQL_ERROR;
  }
}

SQLRETURN GetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, void* state, SQLINTEGER* native,
                     void* message, SQLSMALLINT capacity, SQLSMALLINT* length, bool wide) {
  return ReadDiagnostics(handleType, handle, [&](Handle& h) -> SQLRETURN {
    // Without this test Record would give null for a number below 1, and the call would answer
    // SQL_NO_DATA as if the caller had simply read past the last record.
    if (number < 1 || capacity < 0) return SQL_ERROR;
    // The pointer leads into the record vector, which Add and Clear change, so it may be used only
    // while the handle's lock is held.
    const DiagRecord* record = h.Diag().Record(number);
    if (record == nullptr) return SQL_NO_DATA;
    // Six characters hold the five of an SQLSTATE and the terminator. The application is expected
    // to supply that much room, as the call has no size for this buffer.
    OutText::InChars(state, 6, wide).Write(record->sqlState, nullptr);
    StoreValue<SQLINTEGER>(native, record->nativeError);
    const OutText text = OutText::InChars(message, capacity, wide);
    SQLLEN bytes = 0;
    const bool truncated = text.Write(record->message, &bytes);
    // This call counts in characters while Write reports bytes: with two-byte units, 200 bytes are
    // returned as 100.
    StoreLength16(length, text.ToChars(bytes));
    return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
  });
}

// Unlike GetDiagRec, capacity and length are both in bytes here, even for wide text. A cut text
// shows only in the return code; no 01004 record is posted.
SQLRETURN WriteText(const std::string& value, void* target, SQLSMALLINT capacity, SQLSMALLINT* length, bool wide) {
  if (capacity < 0) return SQL_ERROR;
  SQLLEN bytes = 0;
  const bool truncated = OutText(target, capacity, wide).Write(value, &bytes);
  StoreLength16(length, bytes);
  return truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS;
}

// Fields of the header, reached with record number 0. Numeric fields ignore `capacity` and leave
// `length` untouched; the statement-only fields are refused with SQL_ERROR on other handle types.
SQLRETURN GetHeaderField(Handle& h, SQLSMALLINT field, void* target, SQLSMALLINT capacity, SQLSMALLINT* length,
                         bool wide) {
  const Diagnostics& diag = h.Diag();
  const bool isStatement = h.Type() == SQL_HANDLE_STMT;
  switch (field) {
    case SQL_DIAG_NUMBER:
      StoreValue<SQLINTEGER>(target, diag.Count());
      return SQL_SUCCESS;
    case SQL_DIAG_RETURNCODE:
      StoreValue<SQLRETURN>(target, diag.returnCode);
      return SQL_SUCCESS;
    // Both ids are answered from the same stored count.
    case SQL_DIAG_ROW_COUNT:
    case SQL_DIAG_CURSOR_ROW_COUNT:
      if (!isStatement) return SQL_ERROR;
      StoreValue<SQLLEN>(target, diag.rowCount);
      return SQL_SUCCESS;
    case SQL_DIAG_DYNAMIC_FUNCTION:
      if (!isStatement) return SQL_ERROR;
      return WriteText("", target, capacity, length, wide);
    case SQL_DIAG_DYNAMIC_FUNCTION_CODE:
      if (!isStatement) return SQL_ERROR;
      // The same code is given whatever statement was run.
      StoreValue<SQLINTEGER>(target, SQL_DIAG_UNKNOWN_STATEMENT);
      return SQL_SUCCESS;
    default:
      return SQL_ERROR;
  }
}

// The width stored depends on the field: the row number is an SQLLEN, while the native error and
// the column number are SQLINTEGER, so the application's variable must match.
SQLRETURN GetRecordField(const DiagRecord& record, SQLSMALLINT field, void* target, SQLSMALLINT capacity,
                         SQLSMALLINT* length, bool wide) {
  switch (field) {
    case SQL_DIAG_SQLSTATE:
      return WriteText(record.sqlState, target, capacity, length, wide);
    case SQL_DIAG_NATIVE:
      StoreValue<SQLINTEGER>(target, record.nativeError);
      return SQL_SUCCESS;
    case SQL_DIAG_MESSAGE_TEXT:
      return WriteText(record.message, target, capacity, length, wide);
    case SQL_DIAG_CLASS_ORIGIN:
      return WriteText(ClassOrigin(record.sqlState), target, capacity, length, wide);
    // Class and subclass can differ: for 42S02 the class origin is ISO 9075 and the subclass
    // origin ODBC 3.0, while for HY000 both are ODBC 3.0.
    case SQL_DIAG_SUBCLASS_ORIGIN:
      return WriteText(SubclassOrigin(record.sqlState), target, capacity, length, wide);
    case SQL_DIAG_CONNECTION_NAME:
    case SQL_DIAG_SERVER_NAME:
      return WriteText("", target, capacity, length, wide);
    // A record without a position passes on SQL_NO_ROW_NUMBER or SQL_NO_COLUMN_NUMBER unchanged,
    // with SQL_SUCCESS.
    case SQL_DIAG_ROW_NUMBER:
      StoreValue<SQLLEN>(target, record.rowNumber);
      return SQL_SUCCESS;
    case SQL_DIAG_COLUMN_NUMBER:
      StoreValue<SQLINTEGER>(target, record.columnNumber);
      return SQL_SUCCESS;
    default:
      return SQL_ERROR;
  }
}

SQLRETURN GetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT number, SQLSMALLINT field, void* target,
                       SQLSMALLINT capacity, SQLSMALLINT* length, bool wide) {
  return ReadDiagnostics(handleType, handle, [&](Handle& h) -> SQLRETURN {
    if (number == 0) return GetHeaderField(h, field, target, capacity, length, wide);
    // Kept apart from the null result below, so that a negative number is an error and not the end
    // of the records.
    if (number < 0) return SQL_ERROR;
    const DiagRecord* record = h.Diag().Record(number);
    if (record == nullptr) return SQL_NO_DATA;
    return GetRecordField(*record, field, target, capacity, length, wide);
  });
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLGetDiagRec(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                        SQLCHAR* Sqlstate, SQLINTEGER* NativeError, SQLCHAR* MessageText,
                                        SQLSMALLINT BufferLength, SQLSMALLINT* TextLength) {
  return GetDiagRec(HandleType, Handle, RecNumber, Sqlstate, NativeError, MessageText, BufferLength, TextLength,
                    false);
}

// `cbErrorMsgMax` and `pcbErrorMsg` count wide characters, not bytes.
KIT_ODBC_EXPORT SQLRETURN SQLGetDiagRecW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                         SQLWCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLWCHAR* szErrorMsg,
                                         SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg) {
  return GetDiagRec(fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg, cbErrorMsgMax, pcbErrorMsg,
                    true);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetDiagField(SQLSMALLINT HandleType, SQLHANDLE Handle, SQLSMALLINT RecNumber,
                                          SQLSMALLINT DiagIdentifier, SQLPOINTER DiagInfo, SQLSMALLINT BufferLength,
                                          SQLSMALLINT* StringLength) {
  return GetDiagField(HandleType, Handle, RecNumber, DiagIdentifier, DiagInfo, BufferLength, StringLength, false);
}

// `cbDiagInfoMax` is in bytes, unlike the size in SQLGetDiagRecW: with two-byte units an SQLSTATE
// and its terminator need 12.
KIT_ODBC_EXPORT SQLRETURN SQLGetDiagFieldW(SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                                           SQLSMALLINT fDiagField, SQLPOINTER rgbDiagInfo, SQLSMALLINT cbDiagInfoMax,
                                           SQLSMALLINT* pcbDiagInfo) {
  return GetDiagField(fHandleType, handle, iRecord, fDiagField, rgbDiagInfo, cbDiagInfoMax, pcbDiagInfo, true);
}
