#include "Conversion/SqlValueAccess.h"

#include "SqlValueTypes.h"

namespace Kit {

namespace {

int FractionPrecision(const SqlData& data)
{
    int precision = data.GetMetadata()->GetPrecision();
    return precision < 0 ? 0 : (precision > 9 ? 9 : precision);
}

std::uint32_t Pow10(int exponent)
{
    std::uint32_t result = 1;
    while (exponent-- > 0) {
        result *= 10;
    }
    return result;
}

__int128 ReadInteger(const void* buffer, const SqlTypeMetadata& metadata)
{
    bool isUnsigned = metadata.IsUnsigned();
    switch (metadata.GetSqlType()) {
    case SQL_TINYINT:
        return isUnsigned ? static_cast<__int128>(*static_cast<const std::uint8_t*>(buffer))
                          : static_cast<__int128>(*static_cast<const std::int8_t*>(buffer));
    case SQL_SMALLINT:
        return isUnsigned ? static_cast<__int128>(*static_cast<const std::uint16_t*>(buffer))
                          : static_cast<__int128>(*static_cast<const std::int16_t*>(buffer));
    case SQL_INTEGER:
        return isUnsigned ? static_cast<__int128>(*static_cast<const std::uint32_t*>(buffer))
                          : static_cast<__int128>(*static_cast<const std::int32_t*>(buffer));
    default:
        return isUnsigned ? static_cast<__int128>(*static_cast<const std::uint64_t*>(buffer))
                          : static_cast<__int128>(*static_cast<const std::int64_t*>(buffer));
    }
}

NumberFit WriteInteger(const NumberValue& value, void* buffer, const SqlTypeMetadata& metadata)
{
    bool isUnsigned = metadata.IsUnsigned();
    switch (metadata.GetSqlType()) {
    case SQL_TINYINT:
        return isUnsigned ? ToInteger(value, *static_cast<std::uint8_t*>(buffer))
                          : ToInteger(value, *static_cast<std::int8_t*>(buffer));
    case SQL_SMALLINT:
        return isUnsigned ? ToInteger(value, *static_cast<std::uint16_t*>(buffer))
                          : ToInteger(value, *static_cast<std::int16_t*>(buffer));
    case SQL_INTEGER:
        return isUnsigned ? ToInteger(value, *static_cast<std::uint32_t*>(buffer))
                          : ToInteger(value, *static_cast<std::int32_t*>(buffer));
    default:
        return isUnsigned ? ToInteger(value, *static_cast<std::uint64_t*>(buffer))
                          : ToInteger(value, *static_cast<std::int64_t*>(buffer));
    }
}

}  // namespace

DateTimeParts ReadDateTime(SqlData& data)
{
    DateTimeParts parts;
    switch (data.GetMetadata()->GetCategory()) {
    case TypeCategory::Date: {
        const auto& value = *static_cast<const SqlDateValue*>(data.GetBuffer());
        parts.year = value.year;
        parts.month = value.month;
        parts.day = value.day;
        break;
    }
    case TypeCategory::Time: {
        const auto& value = *static_cast<const SqlTimeValue*>(data.GetBuffer());
        parts.hour = value.hour;
        parts.minute = value.minute;
        parts.second = value.second;
        parts.fraction = value.fraction;
        break;
    }
    default: {
        const auto& value = *static_cast<const SqlTimestampValue*>(data.GetBuffer());
        parts.year = value.year;
        parts.month = value.month;
        parts.day = value.day;
        parts.hour = value.hour;
        parts.minute = value.minute;
        parts.second = value.second;
        parts.fraction = value.fraction;
        break;
    }
    }
    return parts;
}

void WriteDateTime(const DateTimeParts& parts, SqlData& data)
{
    switch (data.GetMetadata()->GetCategory()) {
    case TypeCategory::Date: {
        auto& value = *static_cast<SqlDateValue*>(data.GetBuffer());
        value.year = static_cast<std::int16_t>(parts.year);
        value.month = static_cast<std::uint16_t>(parts.month);
        value.day = static_cast<std::uint16_t>(parts.day);
        break;
    }
    case TypeCategory::Time: {
        auto& value = *static_cast<SqlTimeValue*>(data.GetBuffer());
        value.hour = static_cast<std::uint16_t>(parts.hour);
        value.minute = static_cast<std::uint16_t>(parts.minute);
        value.second = static_cast<std::uint16_t>(parts.second);
        value.fraction = parts.fraction;
        break;
    }
    default: {
        auto& value = *static_cast<SqlTimestampValue*>(data.GetBuffer());
        value.year = static_cast<std::int16_t>(parts.year);
        value.month = static_cast<std::uint16_t>(parts.month);
        value.day = static_cast<std::uint16_t>(parts.day);
        value.hour = static_cast<std::uint16_t>(parts.hour);
        value.minute = static_cast<std::uint16_t>(parts.minute);
        value.second = static_cast<std::uint16_t>(parts.second);
        value.fraction = parts.fraction;
        break;
    }
    }
    data.SetNull(false);
}

IntervalParts ReadInterval(SqlData& data)
{
    const auto& value = *static_cast<const SqlIntervalValue*>(data.GetBuffer());
    IntervalParts parts;
    parts.type = data.GetMetadata()->GetSqlType();
    parts.negative = value.negative;
    parts.year = value.year;
    parts.month = value.month;
    parts.day = value.day;
    parts.hour = value.hour;
    parts.minute = value.minute;
    parts.second = value.second;
    parts.fraction = value.fraction * Pow10(9 - FractionPrecision(data));
    return parts;
}

void WriteInterval(const IntervalParts& parts, SqlData& data)
{
    auto& value = *static_cast<SqlIntervalValue*>(data.GetBuffer());
    value.negative = parts.negative;
    value.year = parts.year;
    value.month = parts.month;
    value.day = parts.day;
    value.hour = parts.hour;
    value.minute = parts.minute;
    value.second = parts.second;
    value.fraction = parts.fraction / Pow10(9 - FractionPrecision(data));
    data.SetNull(false);
}

bool ReadSqlNumber(SqlData& data, NumberValue& value)
{
    const SqlTypeMetadata& metadata = *data.GetMetadata();
    const void* buffer = data.GetBuffer();
    switch (metadata.GetCategory()) {
    case TypeCategory::Character:
    case TypeCategory::WideCharacter:
        return ParseNumber(static_cast<const char*>(buffer), data.GetLength(), value);
    case TypeCategory::Bit:
        value = NumberValue::FromInteger(*static_cast<const std::uint8_t*>(buffer));
        return true;
    case TypeCategory::Integer:
        value = NumberValue::FromInteger(ReadInteger(buffer, metadata));
        return true;
    case TypeCategory::ApproximateNumeric:
        value = metadata.GetSqlType() == SQL_REAL
                    ? NumberValue::FromReal(*static_cast<const float*>(buffer), true)
                    : NumberValue::FromReal(*static_cast<const double*>(buffer), false);
        return true;
    case TypeCategory::ExactNumeric:
        value = NumberValue::FromExact(ReadExactNumeric(data), metadata.GetScale());
        return true;
    default:
        value = NumberFromInterval(ReadInterval(data));
        return true;
    }
}

NumberFit WriteSqlNumber(const NumberValue& value, SqlData& data)
{
    const SqlTypeMetadata& metadata = *data.GetMetadata();
    void* buffer = data.GetBuffer();
    data.SetNull(false);
    switch (metadata.GetCategory()) {
    case TypeCategory::Bit:
        return ToBit(value, *static_cast<std::uint8_t*>(buffer));
    case TypeCategory::Integer:
        return WriteInteger(value, buffer, metadata);
    case TypeCategory::ApproximateNumeric:
        return metadata.GetSqlType() == SQL_REAL ? ToFloating(value, *static_cast<float*>(buffer))
                                                 : ToFloating(value, *static_cast<double*>(buffer));
    default: {
        Decimal decimal;
        NumberFit fit = ToDecimal(value, decimal);
        if (fit != NumberFit::OutOfRange) {
            WriteExactNumeric(decimal, data);
        }
        return fit;
    }
    }
}

Decimal ReadExactNumeric(SqlData& data)
{
    return *static_cast<const SqlExactNumericValue*>(data.GetBuffer());
}

void WriteExactNumeric(const Decimal& value, SqlData& data)
{
    *static_cast<SqlExactNumericValue*>(data.GetBuffer()) = value;
    data.SetNull(false);
}

}  // namespace Kit
