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
    // Character output shows the server's text as it is: only its form is checked here, and the
    // value is built when a numeric buffer asks for it.
    void CheckFetchedText() override;

protected:
    void ParseText() override;
    // "NaN" and the infinities do not fit an exact number.
    const char* TextOnlyValueState() const override;
    void* GetValue() override { return &m_value; }

private:
    Kit::TDWExactNumericType m_value;
};

} // namespace Kestova
