#pragma once

#include "KBaseDataType.h"

namespace Kestova {

// SQL_FLOAT and SQL_DOUBLE. A borrowed server text is kept for output.
class KDoubleType : public KBaseDataType {
public:
    explicit KDoubleType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    void* GetValue() override { return &m_value; }

private:
    double m_value = 0;
};

} // namespace Kestova
