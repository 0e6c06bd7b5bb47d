// SQLGetInfo and SQLGetFunctions.

#include <algorithm>
#include <string>

#include "ApiCall.h"
#include "MessageText.h"
#include "ApiText.h"
#include "AttributeValues.h"
#include "DSIDriverPropertyKey.h"
#include "DSIEnvPropertyKey.h"
#include "ExportedFunctions.h"
#include "IDriver.h"
#include "InfoTypes.h"
#include "OdbcError.h"
#include "ValueOut.h"

using namespace Kit;

namespace {

// One answer on its way from lookup to the caller's buffer. The kind says which field counts: text
// for Text, number for Short and Int; the other one stays empty or 0.
struct InfoAnswer {
  InfoKind kind;
  std::string text;
  uint64_t number;
};

// Turns a property into an answer of the wanted kind. A property that is missing (null) ends in
// the same error as an unknown information type, so callers can pass on what GetProperty returned
// without a check.
InfoAnswer FromProperty(const AttributeData* value, InfoKind kind) {
  if (value == nullptr) ThrowOdbcError(DIAG_INVALID_INFO_TYPE, "Information type out of range");
  if (kind == InfoKind::Text) return {kind, value->GetWStringValue().GetAsUTF8(), 0};
  return {kind, {}, NumericValue(*value)};
}

// Answers the driver and environment hold, and those fixed by the kit's cursor model.
bool KitAnswer(ConnHandle& conn, SQLUSMALLINT infoType, InfoAnswer& answer) {
  const IDriver& driver = *conn.Env().Environment().GetParentDriver();
  // Reads a driver property under the given key; the kind must suit the information type, because
  // it decides how many bytes GetInfo writes for the application.
  const auto fromDriver = [&](int32_t key, InfoKind kind) { return FromProperty(driver.GetProperty(key), kind); };
  switch (infoType) {
    case SQL_ACTIVE_ENVIRONMENTS: answer = fromDriver(DSI_DRIVER_ACTIVE_ENVIRONMENTS, InfoKind::Short); return true;
    case SQL_ASYNC_MODE: answer = fromDriver(DSI_DRIVER_ASYNC_MODE, InfoKind::Int); return true;
    case SQL_DRIVER_ODBC_VER: answer = fromDriver(DSI_DRIVER_DRIVER_ODBC_VER, InfoKind::Text); return true;
    case SQL_FILE_USAGE: answer = fromDriver(DSI_DRIVER_FILE_USAGE, InfoKind::Short); return true;
    case SQL_ODBC_INTERFACE_CONFORMANCE:
      answer = fromDriver(DSI_DRIVER_ODBC_INTERFACE_CONFORMANCE, InfoKind::Int);
      return true;
    case SQL_STANDARD_CLI_CONFORMANCE:
      answer = fromDriver(DSI_DRIVER_STANDARD_CLI_CONFORMANCE, InfoKind::Int);
      return true;
    case SQL_XOPEN_CLI_YEAR: answer = fromDriver(DSI_DRIVER_XOPEN_CLI_YEAR, InfoKind::Text); return true;
    case SQL_MAX_DRIVER_CONNECTIONS:
      answer = FromProperty(conn.Env().Environment().GetProperty(DSI_ENV_MAX_DRIVER_CONNECTIONS), InfoKind::Short);
      return true;
    case SQL_DATA_SOURCE_NAME: answer = {InfoKind::Text, conn.Connection().GetDataSourceName().GetAsUTF8(), 0}; return true;
    // "N" tells the application that it need not give the length of a long value before it sends
    // the data.
    case SQL_NEED_LONG_DATA_LEN: answer = {InfoKind::Text, "N", 0}; return true;
    // Promises that SQLGetData works for columns before the last bound one and in any column
    // order. This and the three answers below describe the cursor (forward-only, read-only, fetch
    // next) and have to change together with it.
    case SQL_GETDATA_EXTENSIONS: answer = {InfoKind::Int, {}, SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER}; return true;
    case SQL_SCROLL_OPTIONS: answer = {InfoKind::Int, {}, SQL_SO_FORWARD_ONLY}; return true;
    case SQL_SCROLL_CONCURRENCY: answer = {InfoKind::Int, {}, SQL_SCCO_READ_ONLY}; return true;
    case SQL_FETCH_DIRECTION: answer = {InfoKind::Int, {}, SQL_FD_FETCH_NEXT}; return true;
    case SQL_ODBC_API_CONFORMANCE: answer = {InfoKind::Short, {}, SQL_OAC_LEVEL1}; return true;
    case SQL_ODBC_SAG_CLI_CONFORMANCE: answer = {InfoKind::Short, {}, SQL_OSCC_COMPLIANT}; return true;
    // These types are known, so they get an explicit 0 and the call succeeds; falling to the
    // default would make them an error.
    case SQL_POS_OPERATIONS:
    case SQL_POSITIONED_STATEMENTS:
    case SQL_LOCK_TYPES:
    case SQL_STATIC_SENSITIVITY:
    case SQL_DTC_TRANSITION_COST:
    case SQL_ASYNC_DBC_FUNCTIONS:
    case SQL_ASYNC_NOTIFICATION:
    case SQL_DRIVER_AWARE_POOLING_SUPPORTED:
      answer = {InfoKind::Int, {}, 0};  // not capable
      return true;
    default:
      return false;
  }
}

// The table of connection properties is asked first, so an entry there wins over a case for the
// same type in KitAnswer. A type neither of them knows is an error.
InfoAnswer Answer(ConnHandle& conn, SQLUSMALLINT infoType) {
  if (const InfoType* entry = FindInfoType(infoType))
    return FromProperty(conn.Connection().GetProperty(entry->propertyKey), entry->kind);
  InfoAnswer answer;
  if (!KitAnswer(conn, infoType, answer)) ThrowOdbcError(DIAG_INVALID_INFO_TYPE, "Information type out of range");
  return answer;
}

SQLRETURN GetInfo(SQLHDBC handle, SQLUSMALLINT infoType, SQLPOINTER value, SQLSMALLINT capacity,
                  SQLSMALLINT* length, bool wide) {
  return ApiCall<ConnHandle>(handle, [&](ConnHandle& conn) {
    // The answer is complete before anything is stored, so a type that fails leaves the
    // application's value and length as they were.
    const InfoAnswer answer = Answer(conn, infoType);
    switch (answer.kind) {
      case InfoKind::Text: {
        // The capacity matters for text alone: the numeric kinds have a fixed size and ignore what
        // the application passed.
        if (capacity < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
        SQLLEN bytes = 0;
        // Write returns true when the text did not fit. That is a warning and not a failure: a
        // 01004 record is added, and the length is stored all the same.
        if (OutText(value, capacity, wide).Write(answer.text, &bytes))
          conn.Diag().Add(MakeRecord("01004", 0, KitMessageText("String data, right truncated"), -1, -1));
        StoreLength16(length, bytes);
        break;
      }
      case InfoKind::Short:
        // The number is held in 64 bits, and the kind picks the width written: 2 bytes here, 4 for
        // Int. The stored length tells the application which one it got.
        StoreValue<SQLUSMALLINT>(value, answer.number);
        StoreValue<SQLSMALLINT>(length, sizeof(SQLUSMALLINT));
        break;
      case InfoKind::Int:
        StoreValue<SQLUINTEGER>(value, answer.number);
        StoreValue<SQLSMALLINT>(length, sizeof(SQLUINTEGER));
        break;
    }
    return SQL_SUCCESS;
  });
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLGetInfo(SQLHDBC ConnectionHandle, SQLUSMALLINT InfoType, SQLPOINTER InfoValue,
                                     SQLSMALLINT BufferLength, SQLSMALLINT* StringLength) {
  return GetInfo(ConnectionHandle, InfoType, InfoValue, BufferLength, StringLength, false);
}

// Differs from SQLGetInfo in the last argument only, which makes OutText write wide characters.
KIT_ODBC_EXPORT SQLRETURN SQLGetInfoW(SQLHDBC hdbc, SQLUSMALLINT fInfoType, SQLPOINTER rgbInfoValue,
                                      SQLSMALLINT cbInfoValueMax, SQLSMALLINT* pcbInfoValue) {
  return GetInfo(hdbc, fInfoType, rgbInfoValue, cbInfoValueMax, pcbInfoValue, true);
}

// Answers in one of three forms, chosen by FunctionId: a bitmap, an array of 100 flags, or a
// single flag. The application must supply an array large enough for the form it asks for, as its
// size is not passed.
KIT_ODBC_EXPORT SQLRETURN SQLGetFunctions(SQLHDBC ConnectionHandle, SQLUSMALLINT FunctionId,
                                          SQLUSMALLINT* Supported) {
  return ApiCall<ConnHandle>(ConnectionHandle, [&](ConnHandle&) {
    if (Supported == nullptr) ThrowOdbcError(DIAG_INVALID_USE_OF_NULL_PTR, "Invalid use of null pointer");
    if (FunctionId == SQL_API_ODBC3_ALL_FUNCTIONS) {
      std::fill(Supported, Supported + SQL_API_ODBC3_ALL_FUNCTIONS_SIZE, 0);
      // The upper bits of the id pick the 16-bit word and the low four the bit in it: id 45 sets
      // bit 13 of word 2, since 45 = 2 * 16 + 13.
      for (SQLUSMALLINT id : ExportedFunctionIds()) Supported[id >> 4] |= static_cast<SQLUSMALLINT>(1 << (id & 0xF));
    } else if (FunctionId == SQL_API_ALL_FUNCTIONS) {
      std::fill(Supported, Supported + 100, SQL_FALSE);
      for (SQLUSMALLINT id : ExportedFunctionIds()) {
        // The older form has room for ids 0 to 99. Exported functions with higher ids, such as
        // SQLAllocHandle (1001), would be written past the array.
        if (id < 100) Supported[id] = SQL_TRUE;
      }
    } else {
      *Supported = IsExportedFunction(FunctionId) ? SQL_TRUE : SQL_FALSE;
    }
    return SQL_SUCCESS;
  });
}
