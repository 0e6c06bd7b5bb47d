#pragma once

#include "KBaseDataType.h"
#include "TDWExactNumericType.h"

namespace Kestova {

// SQL_NUMERIC and SQL_DECIMAL, held in the kit's exact form. A borrowed server text is kept for
// output.
class KExactNumericType : public KBaseDataType {
public:
    explicit KExactNumericType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    void* GetValue() override { return &m_value; }

private:
    Kit::TDWExactNumericType m_value;
};

} // namespace Kestova
