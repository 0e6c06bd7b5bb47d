/*
 * Builds plain SqlTypeMetadata objects that the caller owns; a derived factory can override the
 * method to supply a subclass.
 */
#include "SqlTypeMetadataFactory.h"

namespace Kit {

std::unique_ptr<SqlTypeMetadata> SqlTypeMetadataFactory::CreateNewSqlTypeMetadata(std::int16_t sqlType,
                                                                                  bool isUnsigned)
{
    return std::make_unique<SqlTypeMetadata>(sqlType, isUnsigned);
}

}  // namespace Kit
