#pragma once
// Creates the type metadata of columns and parameters.

#include "SqlTypeMetadata.h"

#include <memory>

namespace Kit {

class SqlTypeMetadataFactory {
public:
    virtual ~SqlTypeMetadataFactory() = default;

    virtual std::unique_ptr<SqlTypeMetadata> CreateNewSqlTypeMetadata(std::int16_t sqlType,
                                                                      bool isUnsigned = false);
};

}  // namespace Kit
