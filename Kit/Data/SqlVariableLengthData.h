#pragma once
// The kit's value of a character or binary SQL type: a byte buffer that keeps
// its capacity across values, so a column reused row after row stops allocating
// once it has seen its longest value.

#include "SqlData.h"

#include <vector>

namespace Kit {

class SqlVariableLengthData : public SqlData {
public:
    explicit SqlVariableLengthData(SqlTypeMetadata* metadata);

    void* GetBuffer() override { return m_bytes.data(); }
    void SetLength(std::uint32_t length) override;

private:
    std::vector<char> m_bytes;
};

}  // namespace Kit
