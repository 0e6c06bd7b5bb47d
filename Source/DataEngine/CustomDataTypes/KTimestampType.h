#pragma once

#include "KBaseDataType.h"
#include "TDWTimestamp.h"

namespace Kestova {

// SQL_TYPE_TIMESTAMP. Reads "[-]YYYY-MM-DD HH:MM:SS[.fraction][zone][ BC]"; writes the fraction
// in microseconds.
class KTimestampType : public KBaseDataType {
public:
    explicit KTimestampType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    void* GetValue() override { return &m_value; }

private:
    Kit::TDWTimestamp m_value;
};

} // namespace Kestova
