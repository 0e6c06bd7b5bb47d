#pragma once

#include "KBaseDataType.h"
#include "TDWTime.h"

namespace Kestova {

// SQL_TYPE_TIME. Reads "HH:MM:SS" (a fraction or zone after it is ignored), so the server's
// 24:00:00 reads as a value; only a time of day is written back as text.
class KTimeType : public KBaseDataType {
public:
    explicit KTimeType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    void* GetValue() override { return &m_value; }

private:
    Kit::TDWTime m_value;
};

} // namespace Kestova
