#pragma once

#include "KBaseDataType.h"

namespace Kestova {

// SQL_REAL. Text that is not a number reads as 0; a borrowed server text is kept for output.
class KRealType : public KBaseDataType {
public:
    explicit KRealType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    void* GetValue() override { return &m_value; }

private:
    float m_value = 0;
};

} // namespace Kestova
