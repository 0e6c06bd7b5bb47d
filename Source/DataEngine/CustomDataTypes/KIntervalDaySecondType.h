#pragma once

#include "KBaseDataType.h"
#include "TDWInterval.h"

namespace Kestova {

// Interval DAY TO SECOND: "[-]D HH:MM:SS[.fraction]", the fraction in units of the metadata's
// precision. "HH:MM:SS" alone is read as hours on day 0.
class KIntervalDaySecondType : public KBaseDataType {
public:
    explicit KIntervalDaySecondType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    void* GetValue() override { return &m_value; }

private:
    Kit::TDWDaySecondInterval m_value;
};

} // namespace Kestova
