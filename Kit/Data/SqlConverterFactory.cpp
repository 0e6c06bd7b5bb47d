/*
 * Chooses a converter in two steps: the virtual hook is offered the value, the buffer and the
 * listener, and only a null answer leads on to the kit's matrix, which sees just the two type
 * metadata. Both directions follow this path, and the caller owns the converter.
 */
#include "SqlConverterFactory.h"

#include "Conversion/CToSqlConverters.h"
#include "Conversion/SqlToCConverters.h"

namespace Kit {

std::unique_ptr<ISqlToCConverter> SqlConverterFactory::CreateNewSqlToCConverter(SqlData& sqlData, SqlCData& cData,
                                                                                 IWarningListener* listener)
{
    std::unique_ptr<ISqlToCConverter> custom = CreateNewCustomSqlToCConverter(sqlData, cData, listener);
    // The move is required because a unique_ptr cannot be copied out of the conditional. Metadata
    // is dereferenced only on the fallback, where both pointers must be non-null.
    return custom ? std::move(custom) : CreateSqlToCConverter(*sqlData.GetMetadata(), *cData.GetMetadata());
}

std::unique_ptr<ICToSqlConverter> SqlConverterFactory::CreateNewCToSqlConverter(SqlCData& cData, SqlData& sqlData,
                                                                                 IWarningListener* listener)
{
    std::unique_ptr<ICToSqlConverter> custom = CreateNewCustomCToSqlConverter(cData, sqlData, listener);
    return custom ? std::move(custom) : CreateCToSqlConverter(*cData.GetMetadata(), *sqlData.GetMetadata());
}

std::unique_ptr<ISqlToCConverter> SqlConverterFactory::CreateNewCustomSqlToCConverter(SqlData&, SqlCData&,
                                                                                       IWarningListener*)
{
    return nullptr;
}

std::unique_ptr<ICToSqlConverter> SqlConverterFactory::CreateNewCustomCToSqlConverter(SqlCData&, SqlData&,
                                                                                       IWarningListener*)
{
    return nullptr;
}

}  // namespace Kit
