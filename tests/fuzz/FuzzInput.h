#ifndef KESTOVA_FUZZ_FUZZINPUT_H
#define KESTOVA_FUZZ_FUZZINPUT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace fuzz
{
// Leading bytes of an input that choose how a target runs, then the rest.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    // The next byte, 0 once the input is used up.
    uint8_t byte()
    {
        if (m_size == 0)
            return 0;
        --m_size;
        return *m_data++;
    }

    // The bytes up to the next NUL (which is consumed), or all that remain.
    std::string text()
    {
        const void* nul = m_size ? std::memchr(m_data, '\0', m_size) : nullptr;
        const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - m_data) : m_size;
        std::string value(reinterpret_cast<const char*>(m_data), length);
        const size_t used = nul ? length + 1 : length;
        m_data += used;
        m_size -= used;
        return value;
    }

    const uint8_t* rest() const { return m_data; }
    size_t restSize() const { return m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
};
} // namespace fuzz

#endif
