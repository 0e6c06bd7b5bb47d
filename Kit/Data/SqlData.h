#pragma once
// An SQL value as the kit carries it between the data engine and the
// conversions: its type, the null flag and a buffer with the binary value
// (the text bytes for character and binary types).

#include "SqlTypeMetadata.h"

#include <cstdint>

namespace Kit {

class SqlData {
public:
    // The metadata is not owned; it outlives the value (a column or parameter owns it).
    explicit SqlData(SqlTypeMetadata* metadata) : m_metadata(metadata) {}
    virtual ~SqlData() = default;

    SqlData(const SqlData&) = delete;
    SqlData& operator=(const SqlData&) = delete;

    SqlTypeMetadata* GetMetadata() const { return m_metadata; }

    // The binary value; for character and binary types the bytes, GetLength of them.
    // Writable: a caller that writes through it changes the value.
    virtual void* GetBuffer() = 0;

    // Size of the value in bytes. Variable-length types resize their buffer
    // (keeping its capacity); fixed-size types keep their size.
    virtual void SetLength(std::uint32_t length);
    std::uint32_t GetLength() const { return m_length; }

    bool IsNull() const { return m_isNull; }
    void SetNull(bool isNull) { m_isNull = isNull; }

    // Length the value had before conversion, kept for the length/indicator
    // of output parameters.
    std::int64_t GetConvertedLength() const { return m_convertedLength; }
    void SetConvertedLength(std::int64_t length) { m_convertedLength = length; }

protected:
    void SetDataLength(std::uint32_t length) { m_length = length; }

private:
    SqlTypeMetadata* m_metadata;
    std::uint32_t m_length = 0;
    std::int64_t m_convertedLength = 0;
    bool m_isNull = false;
};

}  // namespace Kit
