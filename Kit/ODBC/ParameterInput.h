#pragma once
// One parameter's side of one execution: the application's buffers, the value in the SQL type
// the application named, and the converter between them, chosen once for every row.

#include <cstdint>
#include <memory>
#include <optional>

#include "ICToSqlConverter.h"
#include "IWarningListener.h"
#include "ParameterBinding.h"
#include "SqlCData.h"
#include "SqlData.h"
#include "UtilityFactory.h"

namespace Kit {

class ParameterInput {
 public:
  // Throws 07006 when ODBC defines no conversion from the bound C type to the SQL type.
  // describedType is the server's type of the parameter: a value bound as character or binary
  // data is held to its column size only when the server keeps it as such; a number or a date
  // sent as text is the server's to judge.
  ParameterInput(std::uint16_t number, const BoundParameter& binding, std::int16_t describedType,
                 const ParameterArrayShape& shape, UtilityFactory& factories, IWarningListener* listener);

  std::uint16_t Number() const { return m_number; }
  SQLSMALLINT SqlType() const { return m_binding.sqlType; }

  // The row's length/indicator asks for the value through SQLParamData and SQLPutData.
  bool IsDataAtExecution(SQLULEN row) const;
  // No row of this execution asks for data at execution (all were looked at): the rows are not
  // looked at again as each is loaded.
  void RuleOutDataAtExecution() { m_noDataAtExecution = true; }
  // A new execution through the same input: its rows are looked at again.
  void ReconsiderDataAtExecution() { m_noDataAtExecution = false; }
  // What SQLParamData hands back for the row: the address of its bound value.
  SQLPOINTER Token(SQLULEN row) const;

  // Converts the row's bound value into Value(); throws ErrorException with the SQLSTATE of a
  // failed conversion, the set's number and the parameter's.
  void Load(SQLULEN row);

  // Data at execution. A character or binary C type may come in several pieces; the pieces of
  // a value that is copied byte for byte convert one by one, any other value converts whole.
  bool TakesPieces() const;
  bool ConvertsPieces() const;
  SQLSMALLINT CType() const { return m_cType.GetCType(); }
  // Bytes of one character of the C type (for a NUL-terminated piece).
  std::size_t CharBytes() const { return m_cType.GetCodeUnitSize(); }
  // Starts a value that arrives in pieces: its size limit counts over all of them.
  void BeginPieces() { m_pieceUnits = 0; }
  // Converts a piece (or a whole value) of length bytes, or NULL when data is null; row is the
  // set's row for the diagnostic.
  void LoadPiece(const void* data, SQLLEN length, SQLULEN row);

  SqlData* Value() { return m_value.get(); }

 private:
  // The row's length or indicator, nothing without a buffer. Read bytewise: applications pack
  // row-wise sets with no padding, so the value may sit at any address.
  std::optional<SQLLEN> LengthOf(SQLLEN* base, SQLULEN row) const;
  void Convert(SQLULEN row);
  void CheckColumnSize(SQLULEN row, std::uint64_t units);
  std::uint64_t SizeUnits() const;

  std::uint16_t m_number;
  BoundParameter m_binding;
  ParameterArrayShape m_shape;
  SQLULEN m_elementSize;
  std::unique_ptr<SqlTypeMetadata> m_sqlType;
  std::unique_ptr<SqlData> m_value;
  SqlCTypeMetadata m_cType;
  SqlCData m_cData;
  std::unique_ptr<ICToSqlConverter> m_converter;
  IWarningListener* m_listener;
  bool m_sizeLimited;
  std::uint64_t m_pieceUnits = 0;
  bool m_noDataAtExecution = false;
};

}  // namespace Kit
