/*
 * Picks the storage class for an SQL value from its metadata. A derived factory's hook is tried
 * first; otherwise the type category selects either a resizable byte buffer or a fixed-size slot,
 * and the SQL type code refines the choice where one category covers several layouts. The
 * conversions later reach the value through an untyped pointer, so the type chosen here has to
 * match what they expect for that SQL type.
 */
#include "SqlDataFactory.h"

#include "SqlFixedLengthData.h"
#include "TDWDate.h"
#include "TDWExactNumericType.h"
#include "TDWInterval.h"
#include "TDWTime.h"
#include "TDWTimestamp.h"
#include "SqlVariableLengthData.h"

namespace Kit {

namespace {

// The two interval categories are too coarse to choose a layout, so the exact SQL type decides.
std::unique_ptr<SqlData> CreateIntervalData(SqlTypeMetadata* metadata)
{
    switch (metadata->GetSqlType()) {
    case SQL_INTERVAL_SECOND:
        return std::make_unique<SqlFixedLengthData<TDWSecondInterval>>(metadata);
    case SQL_INTERVAL_YEAR_TO_MONTH:
        return std::make_unique<SqlFixedLengthData<TDWYearMonthInterval>>(metadata);
    case SQL_INTERVAL_DAY_TO_HOUR:
        return std::make_unique<SqlFixedLengthData<TDWDayHourInterval>>(metadata);
    case SQL_INTERVAL_DAY_TO_MINUTE:
        return std::make_unique<SqlFixedLengthData<TDWDayMinuteInterval>>(metadata);
    case SQL_INTERVAL_DAY_TO_SECOND:
        return std::make_unique<SqlFixedLengthData<TDWDaySecondInterval>>(metadata);
    case SQL_INTERVAL_HOUR_TO_MINUTE:
        return std::make_unique<SqlFixedLengthData<TDWHourMinuteInterval>>(metadata);
    case SQL_INTERVAL_HOUR_TO_SECOND:
        return std::make_unique<SqlFixedLengthData<TDWHourSecondInterval>>(metadata);
    case SQL_INTERVAL_MINUTE_TO_SECOND:
        return std::make_unique<SqlFixedLengthData<TDWMinuteSecondInterval>>(metadata);
    // Left for this branch are the single-field types year, month, day, hour and minute;
    // SQL_INTERVAL_SECOND has its own case above.
    default:
        return std::make_unique<SqlFixedLengthData<TDWSingleFieldInterval>>(metadata);
    }
}

}  // namespace

std::unique_ptr<SqlData> SqlDataFactory::CreateNewSqlData(SqlTypeMetadata* metadata)
{
    std::unique_ptr<SqlData> custom = CreateNewCustomSqlData(metadata);
    // The kit's value is built only when the hook returned null, so a custom value costs no second
    // allocation.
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
    // A GUID shares the byte buffer of text and binary values, so its length is 0 until SetLength
    // is called.
    case TypeCategory::Guid:
        return std::make_unique<SqlVariableLengthData>(metadata);
    case TypeCategory::Bit:
        return std::make_unique<SqlFixedLengthData<std::uint8_t>>(metadata);
    case TypeCategory::Integer:
        // Width alone decides the slot, and IsUnsigned is not consulted: an unsigned SQL_SMALLINT
        // also gets an int16_t. Code that reads the buffer has to take the signedness from the
        // metadata.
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
        return std::make_unique<SqlFixedLengthData<TDWExactNumericType>>(metadata);
    case TypeCategory::ApproximateNumeric:
        if (metadata->GetSqlType() == SQL_REAL) {
            return std::make_unique<SqlFixedLengthData<float>>(metadata);
        }
        // Both SQL_FLOAT and SQL_DOUBLE come here, since ODBC's SQL_FLOAT is a double-precision
        // type.
        return std::make_unique<SqlFixedLengthData<double>>(metadata);
    case TypeCategory::Date:
        return std::make_unique<SqlFixedLengthData<TDWDate>>(metadata);
    case TypeCategory::Time:
        return std::make_unique<SqlFixedLengthData<TDWTime>>(metadata);
    case TypeCategory::Timestamp:
        return std::make_unique<SqlFixedLengthData<TDWTimestamp>>(metadata);
    case TypeCategory::YearMonthInterval:
    case TypeCategory::DaySecondInterval:
        return CreateIntervalData(metadata);
    default:
        return nullptr;
    }
}

}  // namespace Kit
