#pragma once
// The kit's value of a fixed-size SQL type: the binary value held in place.

#include "SqlData.h"

namespace Kit {

template <typename T>
class SqlFixedLengthData : public SqlData {
public:
    explicit SqlFixedLengthData(SqlTypeMetadata* metadata) : SqlData(metadata)
    {
        SetDataLength(sizeof(T));
    }

    void* GetBuffer() override { return &m_value; }

private:
    T m_value{};
};

}  // namespace Kit
