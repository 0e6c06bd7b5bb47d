#pragma once

#include "KBaseDataType.h"
#include "TDWTimestamp.h"

#include <string>

namespace Kestova {

// SQL_TYPE_TIMESTAMP. Reads "[-]YYYY-MM-DD HH:MM:SS[.fraction][zone][ BC]"; writes the fraction
// in microseconds and the zone as read.
class KTimestampType : public KBaseDataType {
public:
    explicit KTimestampType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    const char* TextOnlyValueState() const override;
    void* GetValue() override { return &m_value; }
    void DropTextOnlyParts() override { m_zone.clear(); }

private:
    Kit::TDWTimestamp m_value;
    std::string m_zone;
};

} // namespace Kestova
