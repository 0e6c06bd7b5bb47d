/*
 * Converts one parameter's values from the application's C buffers into an SqlData of the bound
 * SQL type. The constructor picks the value object and the converter once; after that Load handles
 * a row whose value is already in the buffers, while LoadPiece takes data that arrives at
 * execution. Both overwrite the same m_value and go through Convert, which turns failures into
 * exceptions carrying the set and parameter number. Before the first piece of a value, BeginPieces
 * must reset the running size that LoadPiece adds to.
 */
#include "ParameterInput.h"

#include "ErrorException.h"
#include "OdbcError.h"
#include "TypeCategory.h"
#include "WideChars.h"

#include <cstring>
#include <string>

namespace Kit {
namespace {

EncodingType WideEncoding() { return CurrentWideUnit() == WideUnit::Utf32 ? ENC_UTF32 : ENC_UTF16; }

SQLSMALLINT ResolvedCType(const BoundParameter& binding) {
  return binding.cType == SQL_C_DEFAULT ? DefaultCTypeOf(binding.sqlType, false) : binding.cType;
}

bool IsText(const TypeMetadata& type) { return type.IsCharacterType() || type.IsWideCharacterType(); }

bool KeepsCharactersOrBytes(std::int16_t sqlType) {
  const TypeCategory category = CategoryOfSqlType(sqlType);
  return category == TypeCategory::Character || category == TypeCategory::WideCharacter ||
         category == TypeCategory::Binary;
}

// Column size and decimal digits mean different things per type family: VARCHAR with size 20 gets
// length 20, DECIMAL with 10 and 2 gets precision 10 and scale 2, and a timestamp with 3 digits
// gets precision 3.
std::unique_ptr<SqlTypeMetadata> MakeSqlType(const BoundParameter& binding, UtilityFactory& factories) {
  auto type = factories.CreateSqlTypeMetadataFactory()->CreateNewSqlTypeMetadata(binding.sqlType);
  if (type->IsCharacterOrBinaryType()) {
    type->SetLengthOrIntervalPrecision(binding.columnSize);
  } else if (type->IsExactNumericType()) {
    type->SetPrecision(static_cast<std::int16_t>(binding.columnSize));
    type->SetScale(binding.decimalDigits);
  } else if (type->IsDateTimeType() || type->IsIntervalType()) {
    type->SetPrecision(binding.decimalDigits);
  }
  return type;
}

[[noreturn]] void ThrowForSet(const char* sqlState, const char* text, SQLULEN row, std::uint16_t number) {
  // Rows count from 0 here but from 1 in diagnostics, so row 0 is reported as 1.
  throw ErrorException(false, SQLState(sqlState), 0, WString(text), static_cast<int64_t>(row) + 1, number);
}

// Characters of UTF-8 text: every byte that does not continue a sequence starts one.
std::uint64_t Utf8Characters(const unsigned char* text, std::uint32_t length) {
  std::uint64_t characters = 0;
  // The two-byte sequence C3 A9 counts once: C3 & C0 is C0, while A9 & C0 is 80 and marks a
  // continuation.
  for (std::uint32_t i = 0; i < length; ++i) characters += (text[i] & 0xC0) != 0x80;
  return characters;
}

}  // namespace

ParameterInput::ParameterInput(std::uint16_t number, const BoundParameter& binding, std::int16_t describedType,
                               const ParameterArrayShape& shape, UtilityFactory& factories,
                               IWarningListener* listener)
    : m_number(number),
      m_binding(binding),
      m_shape(shape),
      m_elementSize(0),
      m_sqlType(MakeSqlType(binding, factories)),
      m_cType(ResolvedCType(binding), WideEncoding()),
      m_cData(&m_cType, nullptr),
      m_listener(listener),
      m_sizeLimited(m_sqlType->IsCharacterOrBinaryType() && binding.columnSize > 0 &&
                    KeepsCharactersOrBytes(describedType)) {
  const std::uint32_t fixedSize = FixedSizeOfCType(m_cType.GetCType());
  // A fixed size of 0 marks a C type of variable length, whose element size is the application's
  // buffer length.
  m_elementSize = fixedSize != 0 ? fixedSize : static_cast<SQLULEN>(binding.bufferLength);
  if (fixedSize == 0) m_cType.SetCapacity(binding.bufferLength);
  m_value = factories.CreateSqlDataFactory()->CreateNewSqlData(m_sqlType.get());
  if (!m_value) ThrowOdbcError(DIAG_INVALID_SQL_DATA_TYPE, "Invalid SQL data type");
  m_converter = factories.CreateSqlConverterFactory()->CreateNewCToSqlConverter(m_cData, *m_value, listener);
  if (!m_converter) ThrowOdbcError(DIAG_RESTRICTED_DATA_TYPE_VIOLATION, "Restricted data type attribute violation");
}

std::optional<SQLLEN> ParameterInput::LengthOf(SQLLEN* base, SQLULEN row) const {
  const void* address = ElementAddress(base, m_shape, row, sizeof(SQLLEN));
  if (address == nullptr) return std::nullopt;
  SQLLEN value = 0;
  std::memcpy(&value, address, sizeof value);
  return value;
}

bool ParameterInput::IsDataAtExecution(SQLULEN row) const {
  if (m_noDataAtExecution) return false;
  // The length first: it rules out nearly every cell, so the indicator is read for few of them.
  const std::optional<SQLLEN> length = LengthOf(m_binding.octetLength, row);
  // SQL_DATA_AT_EXEC is -2 and SQL_LEN_DATA_AT_EXEC(5) is -105, below the offset of -100; SQL_NTS,
  // -3, matches neither test and so asks for no data at execution.
  if (!length || (*length != SQL_DATA_AT_EXEC && *length > SQL_LEN_DATA_AT_EXEC_OFFSET)) return false;
  // A NULL indicator wins over the length, so no data is requested for that row.
  const std::optional<SQLLEN> indicator = LengthOf(m_binding.indicator, row);
  return !indicator || *indicator != SQL_NULL_DATA;
}

SQLPOINTER ParameterInput::Token(SQLULEN row) const {
  return ElementAddress(m_binding.data, m_shape, row, m_elementSize);
}

void ParameterInput::Load(SQLULEN row) {
  const std::optional<SQLLEN> indicator = LengthOf(m_binding.indicator, row);
  // NULL is settled before the data pointer is checked, because a NULL row may have no buffer.
  if (indicator && *indicator == SQL_NULL_DATA) {
    m_value->SetNull(true);
    return;
  }
  // Defaults belong to procedure parameters, which this kit does not call.
  if (indicator && *indicator == SQL_DEFAULT_PARAM)
    ThrowForSet("07S01", "Invalid use of default parameter", row, m_number);
  void* data = Token(row);
  if (data == nullptr) ThrowForSet("HY009", "Invalid use of null pointer", row, m_number);
  const std::optional<SQLLEN> given = LengthOf(m_binding.octetLength, row);
  const bool isText = IsText(m_cType);
  // Without a length buffer, text is taken as NUL-terminated and other types as filling the bound
  // buffer length.
  const SQLLEN length = given ? *given : isText ? SQL_NTS : m_binding.bufferLength;
  // Only text and binary values have their length checked, and SQL_NTS passes for text alone, as
  // binary data has no terminator.
  if ((isText || m_cType.IsBinaryType()) && length < 0 && !(isText && length == SQL_NTS))
    ThrowForSet("HY090", "Invalid string or buffer length", row, m_number);
  m_cData.SetBuffer(data, 0);
  m_cData.SetLength(length);
  m_cData.SetNull(false);
  Convert(row);
  // A value of no more bytes than the column's size cannot have more characters: counted only
  // when it might be too long.
  if (m_sizeLimited && !m_value->IsNull() && m_value->GetLength() > m_binding.columnSize)
    CheckColumnSize(row, SizeUnits());
}

bool ParameterInput::TakesPieces() const { return IsText(m_cType) || m_cType.IsBinaryType(); }

bool ParameterInput::ConvertsPieces() const {
  const bool textTarget = IsText(*m_sqlType);
  // Wide text is left out because it has to be re-encoded, and text for a binary target because
  // its pairs of hex digits could be split between pieces.
  return (m_cType.IsCharacterType() && textTarget) || (m_cType.IsBinaryType() && (textTarget || m_sqlType->IsBinaryType()));
}

void ParameterInput::LoadPiece(const void* data, SQLLEN length, SQLULEN row) {
  if (data == nullptr) {
    m_value->SetNull(true);
    return;
  }
  m_cData.SetBuffer(const_cast<void*>(data), 0);
  m_cData.SetLength(length);
  m_cData.SetNull(false);
  Convert(row);
  if (!m_sizeLimited) return;
  // With a column size of 10, pieces of 6 and 5 characters pass at 6 and fail at 11; the total is
  // stored only after the check.
  const std::uint64_t units = m_pieceUnits + SizeUnits();
  CheckColumnSize(row, units);
  m_pieceUnits = units;
}

void ParameterInput::Convert(SQLULEN row) {
  const ConversionResultPtr result = m_converter->Convert(m_cData, *m_value);
  // No result object means there is nothing to report; an error throws, and a warning goes to the
  // listener, if there is one, while the converted value stays in place.
  if (!result) return;
  if (!result->IsWarning()) ThrowForSet(result->GetSqlState(), result->GetMessage(), row, m_number);
  if (m_listener != nullptr)
    m_listener->PostPreformattedWarning(SQLState(result->GetSqlState()), 0, WString(result->GetMessage()),
                                        static_cast<int64_t>(row) + 1, m_number);
}

// Characters of a text value, bytes of a binary one, 0 for values without a size limit.
std::uint64_t ParameterInput::SizeUnits() const {
  if (IsText(*m_sqlType))
    return Utf8Characters(static_cast<const unsigned char*>(m_value->GetBuffer()), m_value->GetLength());
  return m_sqlType->IsBinaryType() ? m_value->GetLength() : 0;
}

void ParameterInput::CheckColumnSize(SQLULEN row, std::uint64_t units) {
  const SQLULEN limit = m_binding.columnSize;
  // A value that fills the column size exactly passes.
  if (units <= limit) return;
  const std::string text = "String data, right truncated: the value of parameter " + std::to_string(m_number) +
                           " has " + std::to_string(units) + (IsText(*m_sqlType) ? " characters" : " bytes") +
                           ", more than its column size of " + std::to_string(limit);
  ThrowForSet("22001", text.c_str(), row, m_number);
}

}  // namespace Kit
