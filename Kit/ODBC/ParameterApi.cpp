// SQLBindParameter, SQLNumParams, SQLDescribeParam, and the data-at-execution calls
// SQLParamData and SQLPutData.

#include "ApiCall.h"
#include "ExecutionParameters.h"
#include "ParameterDescriptors.h"
#include "OdbcError.h"
#include "ParameterBinding.h"
#include "SqlTypeAttributes.h"
#include "StatementStates.h"
#include "TypeCategory.h"
#include "ValueOut.h"

using namespace Kit;

namespace {

// The types whose column size and decimal digits CheckBindArguments tests as precision and scale.
bool IsNumeric(SQLSMALLINT sqlType) { return sqlType == SQL_NUMERIC || sqlType == SQL_DECIMAL; }

// Checks the arguments before SQLBindParameter touches a descriptor, so a refused call leaves
// earlier bindings alone. The first failing check decides the diagnostic: number 0 together with a
// bad C type reports the index.
void CheckBindArguments(SQLUSMALLINT number, SQLSMALLINT ioType, SQLSMALLINT cType, SQLSMALLINT sqlType,
                        SQLULEN columnSize, SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                        SQLLEN* lengths) {
  if (number < 1) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
  // Output parameters are valid ODBC that the kit does not offer, so they get a different error
  // from an unknown parameter type, which the next check refuses.
  if (ioType == SQL_PARAM_OUTPUT || ioType == SQL_PARAM_INPUT_OUTPUT)
    ThrowOdbcError(DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, "Optional feature not implemented");
  if (ioType != SQL_PARAM_INPUT) ThrowOdbcError(DIAG_INVALID_PARAM_TYPE, "Invalid parameter type");
  if (cType != SQL_C_DEFAULT && CategoryOfCType(cType) == TypeCategory::Unknown)
    ThrowOdbcError(DIAG_INVALID_APP_BUFFER_TYPE, "Invalid application buffer type");
  // The converted type serves this check only; the binding later keeps the type code the
  // application passed.
  if (CategoryOfSqlType(ConciseDateTimeType(sqlType)) == TypeCategory::Unknown)
    ThrowOdbcError(DIAG_INVALID_SQL_DATA_TYPE, "Invalid SQL data type");
  // The scale must lie between 0 and the precision: size 10 with 2 digits passes, size 5 with 6
  // digits does not. For other types neither value is checked here.
  if (IsNumeric(sqlType) && (columnSize < 1 || columnSize > MAX_SQL_NUMERIC_PRECISION || digits < 0 || static_cast<SQLULEN>(digits) > columnSize))
    ThrowOdbcError(DIAG_INVALID_PRECISION_OR_SCALE, "Invalid precision or scale value");
  if (bufferLength < 0) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
  // A null value is fine as long as there is a length pointer, because the length can announce a
  // NULL or data sent at execution.
  if (value == nullptr && lengths == nullptr) ThrowOdbcError(DIAG_INVALID_USE_OF_NULL_PTR, "Invalid use of null pointer");
}

// SQLNumParams and SQLDescribeParam need a prepared (or executed) text.
ParameterManager& DescribedParameters(StmtHandle& stmt) {
  CheckStatementState(stmt, StmtFunction::BindOrDescribeParam);
  // Either condition is enough to refuse: a statement in the Allocated state, even if it still
  // holds parameters, and one in a later state that has none. After this the reference returned is
  // valid; the statement owns what it refers to.
  if (stmt.state == StmtState::Allocated || !stmt.parameters)
    ThrowOdbcError(DIAG_FUNC_SEQUENCE_ERROR, "Function sequence error");
  return *stmt.parameters;
}

}  // namespace

KIT_ODBC_EXPORT SQLRETURN SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType,
                                           SQLSMALLINT fCType, SQLSMALLINT fSqlType, SQLULEN cbColDef,
                                           SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN cbValueMax,
                                           SQLLEN* pcbValue) {
  return ApiCall<StmtHandle>(hstmt, [&](StmtHandle& stmt) {
    CheckStatementState(stmt, StmtFunction::BindOrDescribeParam);
    CheckBindArguments(ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue);
    BoundParameter binding;
    binding.cType = fCType;
    binding.data = rgbValue;
    binding.bufferLength = cbValueMax;
    binding.octetLength = pcbValue;
    // SQLBindParameter has one argument for what a descriptor keeps in two fields, so length and
    // indicator point to the same place.
    binding.indicator = pcbValue;
    binding.sqlType = fSqlType;
    binding.columnSize = cbColDef;
    binding.decimalDigits = ibScale;
    binding.ioType = fParamType;
    // The APD may be an explicit descriptor, and then the binding also shows in other statements
    // that use it. The IPD is the statement's own.
    BindParameter(stmt.Apd(), stmt.Ipd(), ipar, binding);
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT* pcpar) {
  return ApiCall<StmtHandle>(hstmt, [&](StmtHandle& stmt) {
    StoreValue<SQLSMALLINT>(pcpar, DescribedParameters(stmt).Count());
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType,
                                           SQLULEN* pcbParamDef, SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
  return ApiCall<StmtHandle>(hstmt, [&](StmtHandle& stmt) {
    // A number the prepared text has no parameter for finds nothing and is reported as a bad
    // index.
    ParameterSource* source = DescribedParameters(stmt).Find(ipar);
    if (source == nullptr) ThrowOdbcError(DIAG_INVALID_DESC_INDEX, "Invalid descriptor index");
    const ParameterDescription& described = source->Description();
    SqlTypeMetadata type(described.sqlType, described.isUnsigned);
    // The metadata has one slot for length and interval precision, so the category of the type
    // decides which of the two goes in.
    type.SetLengthOrIntervalPrecision(IsIntervalCategory(type.GetCategory()) ? described.intervalPrecision
                                                                               : described.length);
    type.SetPrecision(described.precision);
    type.SetScale(described.scale);
    // Column size and decimal digits are derived from the complete metadata, so the length,
    // precision and scale must be set before this. The type and nullability below come straight
    // from the description.
    const SqlTypeAttributes attributes = AttributesOf(type);
    StoreValue<SQLSMALLINT>(pfSqlType, described.sqlType);
    StoreValue<SQLULEN>(pcbParamDef, attributes.columnSize);
    StoreValue<SQLSMALLINT>(pibScale, attributes.decimalDigits);
    StoreValue<SQLSMALLINT>(pfNullable, described.nullable);
    return SQL_SUCCESS;
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLParamData(SQLHSTMT hstmt, SQLPOINTER* prgbValue) {
  return ApiCall<StmtHandle>(hstmt, [&](StmtHandle& stmt) {
    CheckStatementState(stmt, StmtFunction::ParamData);
    // The return code is passed on as it is, because SQLParamData also has to tell the application
    // that more data is needed (SQL_NEED_DATA), not just success.
    return NextDataAtExecution(stmt, prgbValue);
  });
}

KIT_ODBC_EXPORT SQLRETURN SQLPutData(SQLHSTMT hstmt, SQLPOINTER rgbValue, SQLLEN cbValue) {
  return ApiCall<StmtHandle>(hstmt, [&](StmtHandle& stmt) {
    CheckStatementState(stmt, StmtFunction::PutData);
    // An application may send a long value in several calls, so this can run repeatedly for one
    // parameter before the next SQLParamData.
    PutData(stmt, rgbValue, cbValue);
    return SQL_SUCCESS;
  });
}
