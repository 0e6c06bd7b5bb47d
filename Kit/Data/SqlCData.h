#pragma once
// An application buffer as the conversions see it: where it is, its type and
// capacity (in the metadata), the length going in or coming out, and the null flag.

#include "SqlCTypeMetadata.h"

#include <cstdint>

namespace Kit {

class SqlCData {
public:
    // The metadata is not owned. buffer may be null when only the length is asked for.
    SqlCData(SqlCTypeMetadata* metadata, void* buffer, std::int64_t offset = 0)
        : m_metadata(metadata), m_buffer(static_cast<char*>(buffer)), m_offset(offset)
    {
    }

    SqlCTypeMetadata* GetMetadata() const { return m_metadata; }

    bool HasValidBuffer() const { return m_buffer != nullptr; }
    // The buffer plus the bind offset; null without a buffer.
    char* GetBuffer() const { return m_buffer ? m_buffer + m_offset : nullptr; }
    void SetBuffer(void* buffer, std::int64_t offset)
    {
        m_buffer = static_cast<char*>(buffer);
        m_offset = offset;
    }
    std::int64_t GetOffset() const { return m_offset; }

    bool IsNull() const { return m_isNull; }
    void SetNull(bool isNull) { m_isNull = isNull; }

    // Input (C to SQL): bytes of application data, or SQL_NTS for a
    // NUL-terminated character buffer.
    std::int64_t GetLength() const { return m_length; }
    void SetLength(std::int64_t length) { m_length = length; }

    // Output (SQL to C): bytes the whole value needs in the C type, not counting
    // the terminator; the application's length/indicator.
    std::int64_t GetConvertedLength() const { return m_convertedLength; }
    void SetConvertedLength(std::int64_t length) { m_convertedLength = length; }

    // Output of character and binary data: bytes of the SQL value that the
    // last conversion delivered, so a caller fetching in pieces knows where the
    // next piece starts.
    std::uint64_t GetSourceConsumed() const { return m_sourceConsumed; }
    void SetSourceConsumed(std::uint64_t consumed) { m_sourceConsumed = consumed; }

private:
    SqlCTypeMetadata* m_metadata;
    char* m_buffer;
    std::int64_t m_offset;
    std::int64_t m_length = 0;
    std::int64_t m_convertedLength = 0;
    std::uint64_t m_sourceConsumed = 0;
    bool m_isNull = false;
};

}  // namespace Kit
