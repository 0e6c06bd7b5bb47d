#pragma once

#include "KBaseDataType.h"

namespace Kestova {

// SQL_BIT: 0 or 1. Any text but one beginning with "0" reads as 1.
class KBitType : public KBaseDataType {
public:
    explicit KBitType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    void* GetValue() override { return &m_value; }

private:
    uint8_t m_value = 0;
};

} // namespace Kestova
