#include "SqlVariableLengthData.h"

namespace Kit {

SqlVariableLengthData::SqlVariableLengthData(SqlTypeMetadata* metadata) : SqlData(metadata)
{
    // Never empty, so GetBuffer is a valid pointer even for a zero-length value.
    m_bytes.resize(1);
}

void SqlVariableLengthData::SetLength(std::uint32_t length)
{
    m_bytes.resize(length > 0 ? length : 1);
    SetDataLength(length);
}

}  // namespace Kit
