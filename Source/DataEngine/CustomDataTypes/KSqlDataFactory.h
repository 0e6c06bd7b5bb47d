#pragma once

#include "SqlDataFactory.h"

namespace Kestova {

// Supplies the driver's value classes for the numeric, bit, date, time, timestamp and DAY TO
// SECOND types; the kit makes its own values for every other type.
class KSqlDataFactory : public Kit::SqlDataFactory {
public:
    std::unique_ptr<Kit::SqlData> CreateNewCustomSqlData(Kit::SqlTypeMetadata* metadata) override;
};

} // namespace Kestova
