#pragma once
// The values of one execution that the application supplies at execution time: asked for set
// by set and parameter by parameter (SQLParamData), put in pieces (SQLPutData), checked as
// they come, and handed to the driver only once every value is in, so that an execution
// cancelled half way leaves nothing behind in the driver.

#include <string>
#include <vector>

#include "IQueryExecutor.h"
#include "ParameterSource.h"
#include "ParameterStatusSet.h"

namespace Kit {

class DataAtExecution {
 public:
  // Every parameter of every delivered set whose value comes at execution, in asking order.
  DataAtExecution(const std::vector<ParameterSource*>& sources, const ParameterStatusSet& statuses);

  // Finishes the value being put and moves to the next one; false when every value is in.
  // Throws the conversion error of a finished value.
  bool NextParameter();
  // The token SQLParamData returns for the current value.
  SQLPOINTER Token() const;
  // One SQLPutData call for the current value; a piece it refuses leaves the value as it was.
  void Put(SQLPOINTER data, SQLLEN length);
  bool HasPieces() const;

  // Converts each value piece by piece into the driver, then tells it all are in.
  void Push(IQueryExecutor& executor);

 private:
  struct Value {
    std::uint64_t setNumber;
    SQLULEN row;
    ParameterSource* source;
    std::vector<std::string> pieces;
    bool isNull = false;
  };

  static std::size_t PieceBytes(const ParameterInput& input, const void* data, SQLLEN length);
  void CheckWhole(Value& value);

  std::vector<Value> m_values;
  std::size_t m_current = 0;
  bool m_started = false;
};

}  // namespace Kit
