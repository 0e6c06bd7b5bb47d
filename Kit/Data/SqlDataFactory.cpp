#include "SqlDataFactory.h"

#include "SqlFixedLengthData.h"
#include "SqlValueTypes.h"
#include "SqlVariableLengthData.h"

namespace Kit {

std::unique_ptr<SqlData> SqlDataFactory::CreateNewSqlData(SqlTypeMetadata* metadata)
{
    std::unique_ptr<SqlData> custom = CreateNewCustomSqlData(metadata);
    return custom ? std::move(custom) : CreateKitSqlData(metadata);
}

std::unique_ptr<SqlData> SqlDataFactory::CreateNewCustomSqlData(SqlTypeMetadata*)
{
    return nullptr;
}

std::unique_ptr<SqlData> SqlDataFactory::CreateKitSqlData(SqlTypeMetadata* metadata)
{
    switch (metadata->GetCategory()) {
    case TypeCategory::Character:
    case TypeCategory::WideCharacter:
    case TypeCategory::Binary:
        return std::make_unique<SqlVariableLengthData>(metadata);
    case TypeCategory::Bit:
        return std::make_unique<SqlFixedLengthData<std::uint8_t>>(metadata);
    case TypeCategory::Integer:
        switch (metadata->GetSqlType()) {
        case SQL_TINYINT:
            return std::make_unique<SqlFixedLengthData<std::int8_t>>(metadata);
        case SQL_SMALLINT:
            return std::make_unique<SqlFixedLengthData<std::int16_t>>(metadata);
        case SQL_INTEGER:
            return std::make_unique<SqlFixedLengthData<std::int32_t>>(metadata);
        default:
            return std::make_unique<SqlFixedLengthData<std::int64_t>>(metadata);
        }
    case TypeCategory::ExactNumeric:
        return std::make_unique<SqlFixedLengthData<SqlExactNumericValue>>(metadata);
    case TypeCategory::ApproximateNumeric:
        if (metadata->GetSqlType() == SQL_REAL) {
            return std::make_unique<SqlFixedLengthData<float>>(metadata);
        }
        return std::make_unique<SqlFixedLengthData<double>>(metadata);
    case TypeCategory::Date:
        return std::make_unique<SqlFixedLengthData<SqlDateValue>>(metadata);
    case TypeCategory::Time:
        return std::make_unique<SqlFixedLengthData<SqlTimeValue>>(metadata);
    case TypeCategory::Timestamp:
        return std::make_unique<SqlFixedLengthData<SqlTimestampValue>>(metadata);
    case TypeCategory::YearMonthInterval:
    case TypeCategory::DaySecondInterval:
        return std::make_unique<SqlFixedLengthData<SqlIntervalValue>>(metadata);
    default:
        return nullptr;
    }
}

}  // namespace Kit
