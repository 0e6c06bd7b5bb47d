#pragma once

#include "ICToSqlConverter.h"
#include "ISqlToCConverter.h"

namespace Kestova {

// Moves text between a driver value and a narrow character buffer unchanged: the value's text goes
// out as it is (rebuilt first when stale), the application's text becomes the value's pending
// text without a copy.
class KCharConvertor : public Kit::ISqlToCConverter, public Kit::ICToSqlConverter {
public:
    Kit::ConversionResultPtr Convert(Kit::SqlData& source, Kit::SqlCData& target) override;
    Kit::ConversionResultPtr Convert(Kit::SqlCData& source, Kit::SqlData& target) override;
};

} // namespace Kestova
