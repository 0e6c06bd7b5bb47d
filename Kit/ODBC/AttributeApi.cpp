// Environment, connection and statement attributes. Standard attributes live in the DSI
// objects' property maps; ids the kit does not know go to the driver's custom attributes
// when the driver claims them, and are HY092 otherwise.

#include <algorithm>
#include <iterator>

#include "ApiCall.h"
#include "AttributeValues.h"
#include "DescriptorAttributes.h"
#include "DSIConnPropertyKey.h"
#include "DSIEnvPropertyKey.h"
#include "DSIStmtPropertyKey.h"
#include "MessageText.h"
#include "OdbcError.h"
#include "ValueOut.h"

using namespace Kit;

namespace {

// Maps an ODBC attribute id to the property key it is stored under and to the type its value is
// converted to. The type decides how ReadAttribute interprets the pointer argument, so it has to
// match what readers of the property expect.
struct StandardAttribute {
  SQLINTEGER attribute;
  int32_t key;
  AttributeType type;
  // Checked by SetConnectAttr alone: a set is refused, while a get works as for other entries.
  bool readOnly;
};

// An id listed here is never offered to the driver as a custom attribute, since the table is
// searched first.
const StandardAttribute kConnectionAttributes[] = {
    {SQL_ATTR_ACCESS_MODE, DSI_CONN_ACCESS_MODE, ATTR_UINT32, false},
    {SQL_ATTR_ASYNC_ENABLE, DSI_CONN_ASYNC_ENABLE, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_AUTO_IPD, DSI_CONN_AUTO_IPD, ATTR_UINT32, true},
    {SQL_ATTR_AUTOCOMMIT, DSI_CONN_AUTOCOMMIT, ATTR_UINT32, false},
    {SQL_ATTR_CONNECTION_DEAD, DSI_CONN_CONNECTION_DEAD, ATTR_UINT32, true},
    {SQL_ATTR_CONNECTION_TIMEOUT, DSI_CONN_CONNECTION_TIMEOUT, ATTR_UINT32, false},
    {SQL_ATTR_CURRENT_CATALOG, DSI_CONN_CURRENT_CATALOG, ATTR_WSTRING, false},
    {SQL_ATTR_LOGIN_TIMEOUT, DSI_CONN_LOGIN_TIMEOUT, ATTR_UINT32, false},
    {SQL_ATTR_METADATA_ID, DSI_CONN_METADATA_ID, ATTR_UINT32, false},
    {SQL_ATTR_PACKET_SIZE, DSI_CONN_PACKET_SIZE, ATTR_UINT32, false},
    {SQL_ATTR_TXN_ISOLATION, DSI_CONN_TXN_ISOLATION, ATTR_UINT32, false},
};

// The values are pointer-sized, so WriteAttribute returns them as SQLULEN; an application has to
// supply a buffer of that size. SetStmtAttr does not look at readOnly, so setting that flag here
// would not by itself refuse a set.
const StandardAttribute kStatementAttributes[] = {
    {SQL_ATTR_ASYNC_ENABLE, DSI_STMT_ASYNC_ENABLE, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_CONCURRENCY, DSI_STMT_CONCURRENCY, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_CURSOR_SCROLLABLE, DSI_STMT_CURSOR_SCROLLABLE, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_CURSOR_SENSITIVITY, DSI_STMT_CURSOR_SENSITIVITY, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_CURSOR_TYPE, DSI_STMT_CURSOR_TYPE, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_KEYSET_SIZE, DSI_STMT_KEYSET_SIZE, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_MAX_LENGTH, DSI_STMT_MAX_LENGTH, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_MAX_ROWS, DSI_STMT_MAX_ROWS, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_METADATA_ID, DSI_STMT_METADATA_ID, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_NOSCAN, DSI_STMT_NOSCAN, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_QUERY_TIMEOUT, DSI_STMT_QUERY_TIMEOUT, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_RETRIEVE_DATA, DSI_STMT_RETRIEVE_DATA, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_SIMULATE_CURSOR, DSI_STMT_SIMULATE_CURSOR, ATTR_UINT_NATIVE, false},
    {SQL_ATTR_USE_BOOKMARKS, DSI_STMT_USE_BOOKMARKS, ATTR_UINT_NATIVE, false},
};

// The array size is deduced, so a new table entry needs no count changed. The result points into
// the static table and stays valid; null means the id is not a standard one.
template <std::size_t N>
const StandardAttribute* Find(const StandardAttribute (&table)[N], SQLINTEGER attribute) {
  const auto it = std::find_if(std::begin(table), std::end(table),
                               [&](const StandardAttribute& a) { return a.attribute == attribute; });
  return it == std::end(table) ? nullptr : it;
}

// Throws instead of returning a code: ApiCall's catch turns the exception into a diagnostic record
// and SQL_ERROR. Being noreturn, it can end a switch branch that has no value to return.
[[noreturn]] void UnknownAttribute() {
  ThrowOdbcError(DIAG_INVALID_ATTR_OPT_ID, "Invalid attribute/option identifier");
}

[[noreturn]] void NotImplemented() {
  ThrowOdbcError(DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, "Optional feature not implemented");
}

// Getters pass their lookup result through here, so an unknown id and a known one without a stored
// value both end as HY092, and WriteAttribute gets a valid reference.
const AttributeData& Stored(const AttributeData* value) {
  if (value == nullptr) UnknownAttribute();
  return *value;
}

// --- environment

SQLRETURN SetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value) {
  return ApiCall<EnvHandle>(handle, [&](EnvHandle& env) {
    // The integer travels in the pointer argument itself, so nothing is dereferenced. It is
    // converted at pointer width first and then narrowed to 32 bits.
    const auto number = static_cast<SQLINTEGER>(reinterpret_cast<intptr_t>(value));
    switch (attribute) {
      case SQL_ATTR_ODBC_VERSION:
        // The version can change only while the environment has no connections. This is tested
        // before the value, so with a connection present even an invalid version reports the
        // sequence error.
        if (!env.connections.empty()) ThrowOdbcError(DIAG_FUNC_SEQUENCE_ERROR, "Function sequence error");
        if (number != SQL_OV_ODBC2 && number != SQL_OV_ODBC3 && number != SQL_OV_ODBC3_80)
          ThrowOdbcError(DIAG_INVALID_ATTR_VALUE, "Invalid attribute value");
        env.Environment().SetProperty(DSI_ENV_ODBC_VERSION, AttributeData::MakeNewInt32AttributeData(number));
        return SQL_SUCCESS;
      // SQL_TRUE is accepted without storing anything, because it asks for what the text writer
      // already does.
      case SQL_ATTR_OUTPUT_NTS:
        if (number != SQL_TRUE) NotImplemented();  // strings always end in a terminator
        return SQL_SUCCESS;
      default:
        UnknownAttribute();
    }
  });
}

SQLRETURN GetEnvAttr(SQLHENV handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER* length) {
  return ApiCall<EnvHandle>(handle, [&](EnvHandle& env) {
    // Each path that reaches the read below has set key; the default branch leaves by exception.
    int32_t key;
    switch (attribute) {
      case SQL_ATTR_ODBC_VERSION:
        key = DSI_ENV_ODBC_VERSION;
        break;
      case SQL_ATTR_OUTPUT_NTS:
        key = DSI_ENV_OUTPUT_NTS;
        break;
      default:
        UnknownAttribute();
    }
    // Integer values ignore the capacity and the text width, hence the 0 and false.
    WriteAttribute(Stored(env.Environment().GetProperty(key)), value, 0, length, false, env.Diag());
    return SQL_SUCCESS;
  });
}

// --- connection

SQLRETURN SetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length, bool wide) {
  return ApiCall<ConnHandle>(handle, [&](ConnHandle& conn) {
    IConnection& connection = conn.Connection();
    // Standard ids are settled in this branch, and only the others are offered to the driver
    // below.
    if (const StandardAttribute* a = Find(kConnectionAttributes, attribute)) {
      if (a->readOnly) UnknownAttribute();
      // Only the "off" value passes, so asynchronous execution can be switched off but never on.
      // The test comes before SetProperty, so a refused value leaves the stored one unchanged.
      if (attribute == SQL_ATTR_ASYNC_ENABLE && reinterpret_cast<uintptr_t>(value) != SQL_ASYNC_ENABLE_OFF)
        NotImplemented();
      // The packet size is refused only in the Connected state; before that it is stored like
      // other attributes. The state is read under the connection's lock, which ApiCall holds.
      if (attribute == SQL_ATTR_PACKET_SIZE && conn.state == ConnState::Connected)
        ThrowOdbcError(DIAG_ATTR_CANNOT_BE_SET_NOW, "Attribute cannot be set now");
      // ReadAttribute makes a new object, and SetProperty receives the raw pointer; nothing here
      // frees it afterwards.
      connection.SetProperty(a->key, ReadAttribute(a->type, value, length, wide));
      return SQL_SUCCESS;
    }
    if (!connection.IsCustomProperty(attribute)) UnknownAttribute();
    // The driver names the type of its own attribute, and the application's value is converted to
    // that type before the driver sees it.
    connection.SetCustomProperty(attribute,
                                 ReadAttribute(connection.GetCustomPropertyType(attribute), value, length, wide));
    return SQL_SUCCESS;
  });
}

SQLRETURN GetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                         SQLINTEGER* length, bool wide) {
  return ApiCall<ConnHandle>(handle, [&](ConnHandle& conn) {
    IConnection& connection = conn.Connection();
    // Stays null when neither the table nor the driver knows the id; Stored then reports HY092.
    const AttributeData* data = nullptr;
    if (const StandardAttribute* a = Find(kConnectionAttributes, attribute)) {
      data = connection.GetProperty(a->key);
    } else if (connection.IsCustomProperty(attribute)) {
      data = connection.GetCustomProperty(attribute);
    }
    // For text, capacity and length count bytes in the wide call too. A cut text posts 01004 on
    // the connection, and the call ends as SQL_SUCCESS_WITH_INFO.
    WriteAttribute(Stored(data), value, capacity, length, wide, conn.Diag());
    return SQL_SUCCESS;
  });
}

// --- statement

SQLRETURN SetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length, bool wide) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) {
    IStatement& statement = stmt.Statement();
    if (const StandardAttribute* a = Find(kStatementAttributes, attribute)) {
      // The same rule as for connections: anything but "off" is refused before a value object is
      // made.
      if (attribute == SQL_ATTR_ASYNC_ENABLE && reinterpret_cast<uintptr_t>(value) != SQL_ASYNC_ENABLE_OFF)
        NotImplemented();
      // Held by a smart pointer because the checks below may replace the value or throw; in either
      // case the earlier object is freed.
      std::unique_ptr<AttributeData> data(ReadAttribute(a->type, value, length, wide));
      // An unsupported value is not an error: the statement picks a similar one, and warning 01S02
      // tells the application to read back what is in force. The body still returns SQL_SUCCESS,
      // which FinishCall raises to SQL_SUCCESS_WITH_INFO.
      if (!statement.IsValueSupported(a->key, *data)) {
        // The replacement is computed from *data before reset frees the old object, so the order
        // inside this one line is sound.
        data.reset(statement.GetNewSimilarValue(a->key, *data));
        stmt.Diag().Add(MakeRecord("01S02", 0, KitMessageText("Option value changed"), -1, -1));
      }
      // Ownership is given up only here, once the value is final.
      statement.SetProperty(a->key, data.release());
      return SQL_SUCCESS;
    }
    // Reached only when the statement table has no entry for the id. The value pointer is passed
    // on unconverted, because its meaning depends on the descriptor attribute.
    if (IsDescriptorAttribute(attribute)) {
      SetDescriptorAttribute(stmt, attribute, value);
      return SQL_SUCCESS;
    }
    // The last resort, as for connections: the driver has to claim the id before its type is asked
    // for.
    if (!statement.IsCustomProperty(attribute)) UnknownAttribute();
    statement.SetCustomProperty(attribute,
                                ReadAttribute(statement.GetCustomPropertyType(attribute), value, length, wide));
    return SQL_SUCCESS;
  });
}

SQLRETURN GetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER capacity,
                      SQLINTEGER* length, bool wide) {
  return ApiCall<StmtHandle>(handle, [&](StmtHandle& stmt) {
    IStatement& statement = stmt.Statement();
    // Descriptor attributes write their own result and length, so they return before the
    // AttributeData path and do not go through Stored or WriteAttribute.
    if (IsDescriptorAttribute(attribute)) {
      GetDescriptorAttribute(stmt, attribute, value, length);
      return SQL_SUCCESS;
    }
    const AttributeData* data = nullptr;
    if (const StandardAttribute* a = Find(kStatementAttributes, attribute)) {
      data = statement.GetProperty(a->key);
    } else if (statement.IsCustomProperty(attribute)) {
      data = statement.GetCustomProperty(attribute);
    }
    WriteAttribute(Stored(data), value, capacity, length, wide, stmt.Diag());
    return SQL_SUCCESS;
  });
}

}  // namespace

// The length argument is unnamed because the environment attributes handled here take integers.
KIT_ODBC_EXPORT SQLRETURN SQLSetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                        SQLINTEGER) {
  return SetEnvAttr(EnvironmentHandle, Attribute, Value);
}

// The buffer size is not used: the caller has to provide room for the whole integer.
KIT_ODBC_EXPORT SQLRETURN SQLGetEnvAttr(SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                        SQLINTEGER, SQLINTEGER* StringLength) {
  return GetEnvAttr(EnvironmentHandle, Attribute, Value, StringLength);
}

// StringLength matters only for text attributes such as the current catalog; for integers it is
// ignored.
KIT_ODBC_EXPORT SQLRETURN SQLSetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                            SQLINTEGER StringLength) {
  return SetConnectAttr(ConnectionHandle, Attribute, Value, StringLength, false);
}

// Differs from the narrow call only in the wide flag. cbValue still counts bytes, and
// ReadAttribute converts it to code units.
KIT_ODBC_EXPORT SQLRETURN SQLSetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                             SQLINTEGER cbValue) {
  return SetConnectAttr(hdbc, fAttribute, rgbValue, cbValue, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetConnectAttr(SQLHDBC ConnectionHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                            SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
  return GetConnectAttr(ConnectionHandle, Attribute, Value, BufferLength, StringLength, false);
}

// cbValueMax and the length returned through pcbValue are in bytes, not characters, when the value
// is text.
KIT_ODBC_EXPORT SQLRETURN SQLGetConnectAttrW(SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                             SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
  return GetConnectAttr(hdbc, fAttribute, rgbValue, cbValueMax, pcbValue, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLSetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                         SQLINTEGER StringLength) {
  return SetStmtAttr(StatementHandle, Attribute, Value, StringLength, false);
}

// Despite its name, cbValueMax is the length of the input text, not a buffer capacity.
KIT_ODBC_EXPORT SQLRETURN SQLSetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                          SQLINTEGER cbValueMax) {
  return SetStmtAttr(hstmt, fAttribute, rgbValue, cbValueMax, true);
}

KIT_ODBC_EXPORT SQLRETURN SQLGetStmtAttr(SQLHSTMT StatementHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                                         SQLINTEGER BufferLength, SQLINTEGER* StringLength) {
  return GetStmtAttr(StatementHandle, Attribute, Value, BufferLength, StringLength, false);
}

// The wide flag affects text values only; integers and descriptor attributes come back as in the
// narrow call.
KIT_ODBC_EXPORT SQLRETURN SQLGetStmtAttrW(SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                                          SQLINTEGER cbValueMax, SQLINTEGER* pcbValue) {
  return GetStmtAttr(hstmt, fAttribute, rgbValue, cbValueMax, pcbValue, true);
}
