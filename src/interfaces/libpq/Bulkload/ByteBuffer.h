#ifndef KESTOVA_BYTEBUFFER_H
#define KESTOVA_BYTEBUFFER_H

#include <cstdint>

namespace Protocol
{
// Growable bytes with a read cursor, for COPY LOCAL file and row data.
// Invariant: readPosition <= length <= capacity <= maxCapacity. Consumed bytes
// are never moved down; users reset the buffer after each send. Every
// failure throws ClientException.
class ByteBuffer
{
public:
    static const uint64_t kStandardCapacity = 131072;
    static const uint64_t kStandardMaxCapacity = 33554432;

    explicit ByteBuffer(uint64_t capacity = kStandardCapacity, uint64_t maxCapacity = kStandardMaxCapacity);
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    uint64_t getAvailable() const { return length - readPosition; }
    // The next n unread bytes; n must not exceed getAvailable().
    uint8_t* peek(uint64_t n);
    // peek(n), then the bytes count as read.
    uint8_t* read(uint64_t n);

    // Room for n more bytes, growing the buffer when needed. Inline: a row writer asks for room
    // a dozen times a row, and the room is nearly always there.
    uint8_t* getAppendPtr(uint64_t n)
    {
        if (n > capacity - length)
        {
            grow(n);
        }
        return getInsertCursor();
    }
    uint8_t* getInsertCursor() { return data + length; }
    void finishAppend(uint64_t n) { written(n); }
    void written(uint64_t n)
    {
        if (n > capacity - length)
        {
            writtenBeyondCapacity();
        }
        length += n;
    }
    // Room for n bytes beyond length: capacity doubles until they fit, up to maxCapacity.
    void grow(uint64_t n);
    void realloc(uint64_t newCapacity, uint64_t need);
    // Empties the buffer and keeps its storage.
    void reset();
    [[noreturn]] static void writtenBeyondCapacity();

    uint64_t capacity;
    uint64_t length;
    uint64_t readPosition;
    uint8_t* data;
    uint64_t maxCapacity;
};

} // namespace Protocol

#endif
