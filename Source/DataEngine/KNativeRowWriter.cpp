/*
 * Encodes a load stream into a ByteBuffer in the server's binary row format. Each write takes a
 * pointer from getAppendPtr, fills the bytes and then counts them in with finishAppend.
 * WriteHeader comes first, then BeginRow for each row, followed by the caller's value lengths and
 * bytes. The writer's only state is the column count, so what BeginRow announced and what is
 * appended after it must be kept in step by the caller.
 */
#include "KNativeRowWriter.h"

#include "Bulkload/ByteBuffer.h"

#include <cstring>

namespace Kestova {

namespace {

// The closing zero byte is part of the signature, so its length is taken with sizeof, not as a C
// string.
const uint8_t kSignature[] = {0x4E, 0x41, 0x54, 0x49, 0x56, 0x45, 0x0A, 0xFF, 0x0D, 0x0A, 0x00};

// Shifts make the output independent of the host's byte order: 0x0102 in two bytes becomes 02 01.
// The size must be at most 4, and higher bytes that do not fit are dropped.
void PutLittleEndian(Protocol::ByteBuffer& buffer, uint32_t value, uint32_t size)
{
    uint8_t* at = buffer.getAppendPtr(size);
    for (uint32_t i = 0; i < size; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
    buffer.finishAppend(size);
}

} // namespace

KNativeRowWriter::KNativeRowWriter(uint16_t columnCount) : m_columnCount(columnCount) {}

// For three columns the length field holds 4 * 3 + 5 = 17, and the whole header takes 11 + 4 + 17
// = 32 bytes.
void KNativeRowWriter::WriteHeader(Protocol::ByteBuffer& buffer) const
{
    std::memcpy(buffer.getAppendPtr(sizeof kSignature), kSignature, sizeof kSignature);
    buffer.finishAppend(sizeof kSignature);
    // The header bytes after this field: version, a zero byte, the count and one width each.
    PutLittleEndian(buffer, 4u * m_columnCount + 5u, 4);
    PutLittleEndian(buffer, 1, 2);
    PutLittleEndian(buffer, 0, 1);
    PutLittleEndian(buffer, m_columnCount, 2);
    for (uint16_t i = 0; i < m_columnCount; ++i) {
        PutLittleEndian(buffer, 0xFFFFFFFFu, 4); // variable width
    }
}

uint64_t KNativeRowWriter::RowSize(const int32_t* totalLengths, const int32_t* chunkCounts) const
{
    uint64_t size = 4 + BitmapSize();
    for (uint16_t i = 0; i < m_columnCount; ++i) {
        // The chunk count, not the length, decides NULL: an empty value with one chunk still takes
        // its 4-byte length field. Chunk counts 1, 0, 1 with lengths 5, 0, 0 give 4 + 1 + 9 + 4 =
        // 18.
        if (chunkCounts[i] > 0) {
            size += 4 + static_cast<uint64_t>(totalLengths[i] > 0 ? totalLengths[i] : 0);
        }
    }
    return size;
}

void KNativeRowWriter::BeginRow(Protocol::ByteBuffer& buffer, const int32_t* totalLengths,
                                const int32_t* chunkCounts) const
{
    const uint64_t valueBytes = RowSize(totalLengths, chunkCounts) - 4 - BitmapSize();
    // Checked before anything is written, so a row too large leaves the buffer as it was.
    uint8_t* at = buffer.getAppendPtr(4 + BitmapSize() + valueBytes);
    for (uint32_t i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(valueBytes >> (8 * i));
    }
    uint8_t* bitmap = at + 4;
    // The bits are set with OR below, so stale buffer contents must be cleared first.
    std::memset(bitmap, 0, BitmapSize());
    for (uint16_t i = 0; i < m_columnCount; ++i) {
        if (chunkCounts[i] <= 0) {
            // Parameter 9 sets 0x80 >> 1 = 0x40 in byte 1.
            bitmap[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
        }
    }
    // Only the length and bitmap are counted in; the appends that follow fill the rest.
    buffer.finishAppend(4 + BitmapSize());
}

void KNativeRowWriter::AppendValueLength(Protocol::ByteBuffer& buffer, int32_t length)
{
    PutLittleEndian(buffer, static_cast<uint32_t>(length), 4);
}

void KNativeRowWriter::AppendBytes(Protocol::ByteBuffer& buffer, const char* bytes, int32_t length)
{
    if (length <= 0) {
        return;
    }
    std::memcpy(buffer.getAppendPtr(static_cast<uint64_t>(length)), bytes, static_cast<size_t>(length));
    buffer.finishAppend(static_cast<uint64_t>(length));
}

} // namespace Kestova
