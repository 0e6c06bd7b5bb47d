/*
 * Maps an SQL type code to a new value object of the driver, built on the metadata it is given. A
 * type added here must also pass HasValueClass in KSqlConverterFactory, or the driver's text
 * converters will not take its values.
 */
#include "KSqlDataFactory.h"

#include "KBaseIntType.h"
#include "KBitType.h"
#include "KDateType.h"
#include "KDoubleType.h"
#include "KExactNumericType.h"
#include "KIntervalDaySecondType.h"
#include "KRealType.h"
#include "KTimeType.h"
#include "KTimestampType.h"

#include <sqlext.h>

namespace Kestova {

std::unique_ptr<Kit::SqlData> KSqlDataFactory::CreateNewCustomSqlData(Kit::SqlTypeMetadata* metadata)
{
    switch (metadata->GetSqlType()) {
    case SQL_TINYINT:
        return std::make_unique<KTinyIntType>(metadata);
    case SQL_SMALLINT:
        return std::make_unique<KSmallIntType>(metadata);
    case SQL_INTEGER:
        return std::make_unique<KIntType>(metadata);
    case SQL_BIGINT:
        return std::make_unique<KBigIntType>(metadata);
    case SQL_REAL:
        return std::make_unique<KRealType>(metadata);
    // In ODBC, SQL_FLOAT is a double precision type like SQL_DOUBLE; SQL_REAL is the single
    // precision one.
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return std::make_unique<KDoubleType>(metadata);
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return std::make_unique<KExactNumericType>(metadata);
    case SQL_BIT:
        return std::make_unique<KBitType>(metadata);
    case SQL_TYPE_DATE:
    // SQL_DATE, SQL_TIME and SQL_TIMESTAMP are the ODBC 2 codes, so both generations of codes give
    // the same class.
    case SQL_DATE:
        return std::make_unique<KDateType>(metadata);
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return std::make_unique<KTimeType>(metadata);
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return std::make_unique<KTimestampType>(metadata);
    case SQL_INTERVAL_DAY_TO_SECOND:
        return std::make_unique<KIntervalDaySecondType>(metadata);
    default:
        return nullptr;
    }
}

} // namespace Kestova
