#pragma once

#include "KBaseDataType.h"
#include "TDWTime.h"

#include <string>

namespace Kestova {

// SQL_TYPE_TIME. Reads "HH:MM:SS[.fraction][zone]" and writes it back so; the server's 24:00:00
// (the end of a day) is a value too.
class KTimeType : public KBaseDataType {
public:
    explicit KTimeType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    void* GetValue() override { return &m_value; }
    void DropTextOnlyParts() override { m_zone.clear(); }

private:
    Kit::TDWTime m_value;
    std::string m_zone;
};

} // namespace Kestova
