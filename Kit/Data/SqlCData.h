#pragma once
// An application buffer as the conversions see it: where it is, its type and
// capacity (in the metadata), the length going in or coming out, and the null flag.

#include "SqlCTypeMetadata.h"

#include <cstdint>

namespace Kit {

// Where a character or binary value read in pieces (SQLGetData) stands between two pieces. The
// reader starts one afresh for each value; the conversions that deliver in pieces begin where it
// says and move it past what they delivered, so no piece goes over the value from its start.
struct PieceState {
    // Bytes of the SQL value that earlier pieces delivered whole.
    std::uint64_t sourceOffset = 0;
    // Code units of the next source character that are delivered already: the first half of a
    // surrogate pair, or the first digit of a byte written in hexadecimal.
    std::uint32_t unitsIntoCharacter = 0;
    // The converted length of what remains once a piece has measured it; -1 before.
    std::int64_t remainingLength = -1;
};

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

    // A character or binary value read in pieces: where this piece starts, advanced past what
    // it delivers; not owned. Null when the value is read whole (the converted length is then
    // that of the whole value).
    PieceState* GetPiece() const { return m_piece; }
    void SetPiece(PieceState* piece) { m_piece = piece; }

private:
    SqlCTypeMetadata* m_metadata;
    char* m_buffer;
    std::int64_t m_offset;
    std::int64_t m_length = 0;
    std::int64_t m_convertedLength = 0;
    PieceState* m_piece = nullptr;
    bool m_isNull = false;
};

}  // namespace Kit
