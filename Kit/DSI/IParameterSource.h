#pragma once
// One parameter of a prepared statement: its description, which the executor
// fills in once after preparing, and its value in the parameter set being read.

#include "DSIParameterTypes.h"
#include "SqlData.h"

#include <cstdint>

namespace Kit {

class IParameterSource {
public:
    virtual ~IParameterSource() = default;

    // Description, set by IQueryExecutor::PopulateParameters.
    virtual void SetNullable(DSINullable nullable) = 0;
    virtual void SetSQLType(std::int16_t sqlType) = 0;
    virtual void SetParameterType(DSIParameterType type) = 0;
    virtual void SetUnsigned(bool isUnsigned) = 0;
    virtual void SetLength(std::uint64_t length) = 0;
    virtual void SetIntervalPrecision(std::int16_t precision) = 0;
    virtual void SetPrecision(std::int16_t precision) = 0;
    virtual void SetScale(std::int16_t scale) = 0;

    virtual std::int16_t GetSqlType() = 0;
    // From 1.
    virtual std::uint16_t GetParameterNumber() = 0;
    virtual DSINullable IsNullable() = 0;

    // The value comes piece by piece at execution (SQLPutData) rather than from a bound buffer.
    virtual bool IsPushedValue() = 0;
    // The application passed SQL_DEFAULT_PARAM for the current set.
    virtual bool IsInputDefaultValue() = 0;
    // The current set's value converted to the parameter's SQL type (for a pushed
    // value, inside IQueryExecutor::PushParamData, the piece just put); its null
    // flag marks SQL NULL. Owned by the source.
    virtual SqlData* GetInputSqlData() = 0;
};

}  // namespace Kit
