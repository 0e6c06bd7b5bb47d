#pragma once

#include "KBaseDataType.h"
#include "TDWDate.h"

namespace Kestova {

// SQL_TYPE_DATE. The text is "[-]YYYY-MM-DD" or the server's "YYYY-MM-DD BC"; the day is checked
// against its month only when the text is written.
class KDateType : public KBaseDataType {
public:
    explicit KDateType(Kit::SqlTypeMetadata* metadata);
    void InitializeCharBuffer() override;

protected:
    void ParseText() override;
    const char* TextOnlyValueState() const override;
    void* GetValue() override { return &m_value; }

private:
    Kit::TDWDate m_value;
};

} // namespace Kestova
