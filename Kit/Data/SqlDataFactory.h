#pragma once
// Creates the SqlData for an SQL type. A driver derives from it to supply its
// own value classes: CreateNewCustomSqlData is asked first, and the kit's own
// value is made only when it answers null.

#include "SqlData.h"

#include <memory>

namespace Kit {

class SqlDataFactory {
public:
    virtual ~SqlDataFactory() = default;

    // The value for the metadata's SQL type; the metadata is not owned and must
    // outlive the value. Null for a type the kit does not know.
    std::unique_ptr<SqlData> CreateNewSqlData(SqlTypeMetadata* metadata);

    // The driver's hook; the kit's own factory has no custom values.
    virtual std::unique_ptr<SqlData> CreateNewCustomSqlData(SqlTypeMetadata* metadata);

private:
    static std::unique_ptr<SqlData> CreateKitSqlData(SqlTypeMetadata* metadata);
};

}  // namespace Kit
