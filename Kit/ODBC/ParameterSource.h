#pragma once
// One parameter of a prepared statement as the kit hands it to the driver: the description
// the executor gives after preparing (what SQLDescribeParam answers), and during an execution
// the value of the parameter set the iterator stands on.

#include "IParameterSource.h"
#include "ParameterInput.h"

namespace Kit {

struct ParameterDescription {
  DSINullable nullable = DSI_NULLABLE_UNKNOWN;
  std::int16_t sqlType = SQL_VARCHAR;
  DSIParameterType parameterType = DSI_PARAM_INPUT;
  bool isUnsigned = false;
  std::uint64_t length = 0;
  std::int16_t intervalPrecision = 0;
  std::int16_t precision = 0;
  std::int16_t scale = 0;
};

class ParameterSource : public IParameterSource {
 public:
  explicit ParameterSource(std::uint16_t number) : m_number(number) {}

  void SetNullable(DSINullable nullable) override { m_description.nullable = nullable; }
  void SetSQLType(std::int16_t sqlType) override { m_description.sqlType = sqlType; }
  void SetParameterType(DSIParameterType type) override { m_description.parameterType = type; }
  void SetUnsigned(bool isUnsigned) override { m_description.isUnsigned = isUnsigned; }
  void SetLength(std::uint64_t length) override { m_description.length = length; }
  void SetIntervalPrecision(std::int16_t precision) override { m_description.intervalPrecision = precision; }
  void SetPrecision(std::int16_t precision) override { m_description.precision = precision; }
  void SetScale(std::int16_t scale) override { m_description.scale = scale; }

  // The bound SQL type while an execution runs, the described one otherwise.
  std::int16_t GetSqlType() override;
  std::uint16_t GetParameterNumber() override { return m_number; }
  DSINullable IsNullable() override { return m_description.nullable; }
  bool IsPushedValue() override { return m_pushed; }
  // Defaults never reach the driver: the kit refuses them (07S01).
  bool IsInputDefaultValue() override { return false; }
  SqlData* GetInputSqlData() override;

  const ParameterDescription& Description() const { return m_description; }

  // An execution's input, or null when it ends; not owned.
  void SetInput(ParameterInput* input) { m_input = input; }
  ParameterInput* Input() { return m_input; }
  // Makes row the current set: its bound value converted, or marked as pushed.
  void LoadRow(SQLULEN row);

 private:
  std::uint16_t m_number;
  ParameterDescription m_description;
  ParameterInput* m_input = nullptr;
  bool m_pushed = false;
};

}  // namespace Kit
