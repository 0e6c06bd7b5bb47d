/*
 * Chooses the converter for a pair of SQL value and C buffer. Both directions run through
 * CreateTextConverter, which first checks the SQL side and then picks the narrow or the wide
 * converter by the C type. A null result means that the driver has no converter for the pair.
 */
#include "KSqlConverterFactory.h"

#include "KBaseDataType.h"
#include "KCharConvertor.h"
#include "KWCharConvertor.h"

#include <sqlext.h>

namespace Kestova {

namespace {

// The SQL types that have driver value classes.
bool HasValueClass(const Kit::SqlTypeMetadata& metadata)
{
    const int16_t type = metadata.GetSqlType();
    return type == SQL_BIT || type == SQL_INTERVAL_DAY_TO_SECOND || metadata.IsIntegerType() ||
           metadata.IsApproximateNumericType() || metadata.IsExactNumericType() || metadata.IsDateTimeType();
}

template <typename Converter>
std::unique_ptr<Converter> CreateTextConverter(Kit::SqlData& sqlData, Kit::SqlCData& cData)
{
    // Both tests count: the type must be one with a value class, and the object must really be a
    // KBaseDataType, because KWCharConvertor casts to that class without a check of its own.
    if (!HasValueClass(*sqlData.GetMetadata()) || dynamic_cast<KBaseDataType*>(&sqlData) == nullptr) {
        return nullptr;
    }
    const Kit::SqlCTypeMetadata& cType = *cData.GetMetadata();
    if (cType.IsCharacterType()) {
        return std::make_unique<KCharConvertor>();
    }
    if (cType.IsWideCharacterType()) {
        return std::make_unique<KWCharConvertor>(cType.GetEncoding());
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Kit::ISqlToCConverter> KSqlConverterFactory::CreateNewCustomSqlToCConverter(
    Kit::SqlData& sqlData, Kit::SqlCData& cData, Kit::IWarningListener*)
{
    return CreateTextConverter<Kit::ISqlToCConverter>(sqlData, cData);
}

std::unique_ptr<Kit::ICToSqlConverter> KSqlConverterFactory::CreateNewCustomCToSqlConverter(
    Kit::SqlCData& cData, Kit::SqlData& sqlData, Kit::IWarningListener*)
{
    return CreateTextConverter<Kit::ICToSqlConverter>(sqlData, cData);
}

} // namespace Kestova
