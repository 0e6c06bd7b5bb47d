/*
 * Gathers parameter values that arrive while a statement executes and replays them to the executor
 * afterwards. The constructor fixes the list of awaited values, and NextParameter walks m_current
 * along it. Token, HasPieces and Put all work on the value at m_current, so they may be called
 * only after NextParameter has returned true. Conversion happens twice: once as a check while
 * values come in, and again in Push, which reads the kept pieces.
 */
#include "DataAtExecution.h"

#include <cstring>

#include "OdbcError.h"

namespace Kit {
namespace {

bool IsZeroUnit(const char* unit, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i)
    if (unit[i] != 0) return false;
  return true;
}

}  // namespace

// Both numbers are kept because they serve different ends: the row selects the application's
// buffers and is passed to LoadPiece, while the set number, counted from 1 over the delivered
// sets, goes to the executor. The sources are borrowed and must outlive this object.
DataAtExecution::DataAtExecution(const std::vector<ParameterSource*>& sources, const ParameterStatusSet& statuses) {
  for (std::uint64_t set = 1; set <= statuses.Delivered(); ++set) {
    const SQLULEN row = statuses.RowOf(set);
    for (ParameterSource* source : sources)
      if (source->Input()->IsDataAtExecution(row)) m_values.push_back(Value{set, row, source, {}});
  }
}

bool DataAtExecution::NextParameter() {
  // The first call has no value to finish. When CheckWhole throws, m_current has not moved yet.
  // Once false has been returned there is no current value left, so the method must not be called
  // again.
  if (m_started) {
    CheckWhole(m_values[m_current]);
    ++m_current;
  }
  m_started = true;
  if (m_current == m_values.size()) return false;
  m_values[m_current].source->Input()->BeginPieces();
  return true;
}

SQLPOINTER DataAtExecution::Token() const {
  const Value& value = m_values[m_current];
  return value.source->Input()->Token(value.row);
}

bool DataAtExecution::HasPieces() const {
  const Value& value = m_values[m_current];
  return value.isNull || !value.pieces.empty();
}

std::size_t DataAtExecution::PieceBytes(const ParameterInput& input, const void* data, SQLLEN length) {
  if (length >= 0) return static_cast<std::size_t>(length);
  const bool isText = input.CType() == SQL_C_CHAR || input.CType() == SQL_C_WCHAR;
  if (length != SQL_NTS || !isText) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
  // A terminated text is measured in whole character units, without its terminator: with 2-byte
  // units, the bytes 61 00 62 00 00 00 give 4. A lone zero byte inside a unit does not end it.
  const std::size_t unit = input.CharBytes();
  const char* text = static_cast<const char*>(data);
  std::size_t bytes = 0;
  while (!IsZeroUnit(text + bytes, unit)) bytes += unit;
  return bytes;
}

void DataAtExecution::Put(SQLPOINTER data, SQLLEN length) {
  Value& value = m_values[m_current];
  ParameterInput& input = *value.source->Input();
  // Null must be the only put of a value: null after data fails, and so does any put after null,
  // because HasPieces counts a null as a piece.
  if (length == SQL_NULL_DATA || value.isNull) {
    if (HasPieces()) ThrowOdbcError(DIAG_ATTEMPT_TO_CONCAT_NULL, "Attempt to concatenate a null value");
    value.isNull = true;
    return;
  }
  if (data == nullptr && length != 0) ThrowOdbcError(DIAG_INVALID_USE_OF_NULL_PTR, "Invalid use of null pointer");
  // A fixed-size type takes exactly one put, and its size comes from the C type, not from
  // `length`.
  if (!input.TakesPieces()) {
    if (HasPieces())
      ThrowOdbcError(DIAG_NON_CHAR_BINARY_IN_PIECES, "Non-character and non-binary data sent in pieces");
    if (data == nullptr) ThrowOdbcError(DIAG_INVALID_USE_OF_NULL_PTR, "Invalid use of null pointer");
    value.pieces.emplace_back(static_cast<const char*>(data), FixedSizeOfCType(input.CType()));
    return;
  }
  const std::size_t bytes = data == nullptr ? 0 : PieceBytes(input, data, length);
  const char* bytesAt = static_cast<const char*>(data);
  if (input.ConvertsPieces()) {
    value.pieces.emplace_back(bytesAt, bytes);
    try {
      input.LoadPiece(value.pieces.back().data(), static_cast<SQLLEN>(bytes), value.row);
    } catch (...) {
      value.pieces.pop_back();  // a refused piece leaves the value as it was
      throw;
    }
  } else {
    // Even an empty put leaves a piece here, so an empty string differs from a value never put.
    if (value.pieces.empty()) value.pieces.emplace_back();
    value.pieces.front().append(bytesAt, bytes);
  }
}

// A value that converts whole is checked once its last piece is in; piece-wise values were
// checked piece by piece.
void DataAtExecution::CheckWhole(Value& value) {
  ParameterInput& input = *value.source->Input();
  if (value.isNull || input.ConvertsPieces()) return;
  input.BeginPieces();
  const std::string& whole = value.pieces.front();
  input.LoadPiece(whole.data(), static_cast<SQLLEN>(whole.size()), value.row);
}

void DataAtExecution::Push(IQueryExecutor& executor) {
  for (Value& value : m_values) {
    ParameterInput& input = *value.source->Input();
    input.BeginPieces();
    // PushParamData gets no bytes, only the source, so each load must come just before its push.
    if (value.isNull) {
      input.LoadPiece(nullptr, 0, value.row);
      executor.PushParamData(value.setNumber, value.source);
      continue;
    }
    for (std::string& piece : value.pieces) {
      input.LoadPiece(piece.data(), static_cast<SQLLEN>(piece.size()), value.row);
      executor.PushParamData(value.setNumber, value.source);
      // Swapping with an empty string releases the memory at once, where clear() could keep it; a
      // second Push would therefore find the data gone.
      std::string().swap(piece);
    }
  }
  executor.FinalizePushedParamData();
}

}  // namespace Kit
