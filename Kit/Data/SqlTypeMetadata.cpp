#include "SqlTypeMetadata.h"

namespace Kit {

namespace {

// ODBC's descriptor defaults: interval leading precision 2, fractional seconds 6,
// and the largest exact numeric this kit's numeric conversions carry.
std::uint64_t DefaultLengthOrIntervalPrecision(TypeCategory category)
{
    return IsIntervalCategory(category) ? 2 : 0;
}

std::int16_t DefaultPrecision(TypeCategory category)
{
    switch (category) {
    case TypeCategory::ExactNumeric:
        return 38;
    case TypeCategory::Time:
    case TypeCategory::Timestamp:
    case TypeCategory::DaySecondInterval:
        return 6;
    default:
        return 0;
    }
}

}  // namespace

SqlTypeMetadata::SqlTypeMetadata(std::int16_t sqlType, bool isUnsigned)
    : TypeMetadata(CategoryOfSqlType(sqlType)),
      m_sqlType(sqlType),
      m_isUnsigned(isUnsigned),
      m_lengthOrIntervalPrecision(DefaultLengthOrIntervalPrecision(GetCategory())),
      m_precision(DefaultPrecision(GetCategory())),
      m_scale(0)
{
}

}  // namespace Kit
