#pragma once

#include <cstdint>

namespace Protocol {
class ByteBuffer;
}

namespace Kestova {

// Writes the server's native binary load format, in which a batch insert streams its parameter
// sets: one header per stream, then one row per parameter set. Every integer is little-endian
// and every column has a variable width. A row is its length (the values' bytes, 4 more for
// each value's length field), a NULL bitmap (bit 0x80 >> (i % 8) of byte i / 8 for parameter
// i) and each non-NULL value as its length and bytes.
class KNativeRowWriter {
public:
    explicit KNativeRowWriter(uint16_t columnCount);

    void WriteHeader(Protocol::ByteBuffer& buffer) const;

    // Bytes the row takes in the stream. A parameter with no chunks is NULL; the lengths are
    // those of the whole values.
    uint64_t RowSize(const int32_t* totalLengths, const int32_t* chunkCounts) const;

    // The row's length and NULL bitmap; the caller then appends each non-NULL value, in
    // parameter order, as AppendValueLength followed by AppendBytes of each chunk. The row
    // must fit the buffer's maximum (RowSize); the buffer throws otherwise.
    void BeginRow(Protocol::ByteBuffer& buffer, const int32_t* totalLengths, const int32_t* chunkCounts) const;
    static void AppendValueLength(Protocol::ByteBuffer& buffer, int32_t length);
    static void AppendBytes(Protocol::ByteBuffer& buffer, const char* bytes, int32_t length);

private:
    uint32_t BitmapSize() const { return (m_columnCount + 7u) / 8u; }

    uint16_t m_columnCount;
};

} // namespace Kestova
