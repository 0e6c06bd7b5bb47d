#include "ByteBuffer.h"

#include "Errors/ClientException.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace Protocol
{
namespace
{
std::string tooLarge(uint64_t maxCapacity)
{
    return "Data does not fit in the buffer's limit of " + std::to_string(maxCapacity) + " bytes";
}
} // namespace

ByteBuffer::ByteBuffer(uint64_t capacity, uint64_t maxCapacity)
    : capacity(capacity), length(0), readPosition(0), data(NULL), maxCapacity(maxCapacity)
{
    if (capacity > maxCapacity)
    {
        throw KPQ_CLIENT_EXCEPTION(tooLarge(maxCapacity));
    }
    data = static_cast<uint8_t*>(std::malloc(capacity > 0 ? capacity : 1));
    if (data == NULL)
    {
        throw KPQ_CLIENT_EXCEPTION("Out of memory for the data buffer");
    }
}

ByteBuffer::~ByteBuffer() { std::free(data); }

uint8_t* ByteBuffer::peek(uint64_t n)
{
    if (n > getAvailable())
    {
        throw KPQ_CLIENT_EXCEPTION("Read beyond the data in the buffer");
    }
    return data + readPosition;
}

uint8_t* ByteBuffer::read(uint64_t n)
{
    uint8_t* at = peek(n);
    readPosition += n;
    return at;
}

void ByteBuffer::writtenBeyondCapacity()
{
    throw KPQ_CLIENT_EXCEPTION("Written beyond the buffer's capacity");
}

void ByteBuffer::grow(uint64_t n)
{
    if (n > maxCapacity - length)
    {
        throw KPQ_CLIENT_EXCEPTION(tooLarge(maxCapacity));
    }
    const uint64_t need = length + n;
    uint64_t newCapacity = capacity > 0 ? capacity : 1;
    while (newCapacity < need)
    {
        // need <= maxCapacity, so stopping at it cannot fall short.
        newCapacity = newCapacity > maxCapacity / 2 ? maxCapacity : newCapacity * 2;
    }
    realloc(newCapacity, need);
}

void ByteBuffer::realloc(uint64_t newCapacity, uint64_t need)
{
    if (capacity >= newCapacity)
    {
        return;
    }
    if (newCapacity > maxCapacity)
    {
        newCapacity = maxCapacity;
    }
    if (need > newCapacity)
    {
        throw KPQ_CLIENT_EXCEPTION(tooLarge(maxCapacity));
    }
    uint8_t* fresh = static_cast<uint8_t*>(std::malloc(newCapacity));
    if (fresh == NULL)
    {
        throw KPQ_CLIENT_EXCEPTION("Out of memory for the data buffer");
    }
    std::memcpy(fresh, data, length);
    std::free(data);
    data = fresh;
    capacity = newCapacity;
}

void ByteBuffer::reset()
{
    length = 0;
    readPosition = 0;
}

} // namespace Protocol
