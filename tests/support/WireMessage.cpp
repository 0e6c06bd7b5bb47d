/*
 * Builds wire messages for the tests. The appending methods collect the body in network byte order
 * and return the object for chaining; bytes then puts the optional type and the length in front,
 * leaving the message itself unchanged.
 */
#include "WireMessage.h"

#include <cstdio>

namespace testsupport
{
namespace
{
void AppendBigEndian(Bytes& out, uint64_t value, int size)
{
    // Starts at the highest byte: for four bytes the shifts are 24, 16, 8 and 0.
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
    {
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
}
} // namespace

WireMessage::WireMessage(char type) : m_type(type) {}

WireMessage& WireMessage::byte(uint8_t value)
{
    m_body.push_back(static_cast<char>(value));
    return *this;
}

WireMessage& WireMessage::int16(int16_t value)
{
    AppendBigEndian(m_body, static_cast<uint16_t>(value), 2);
    return *this;
}

WireMessage& WireMessage::int32(int32_t value)
{
    AppendBigEndian(m_body, static_cast<uint32_t>(value), 4);
    return *this;
}

WireMessage& WireMessage::int64(int64_t value)
{
    AppendBigEndian(m_body, static_cast<uint64_t>(value), 8);
    return *this;
}

WireMessage& WireMessage::str(const std::string& text)
{
    m_body.append(text);
    m_body.push_back('\0');
    return *this;
}

WireMessage& WireMessage::raw(const Bytes& bytes)
{
    m_body.append(bytes);
    return *this;
}

WireMessage& WireMessage::lengthOverride(int32_t length)
{
    m_hasLengthOverride = true;
    m_lengthOverride = length;
    return *this;
}

Bytes WireMessage::bytes() const
{
    Bytes out;
    if (m_type != 0)
    {
        out.push_back(m_type);
    }
    // The length counts itself and the body but not the type byte, so a one-byte body gives 5.
    const int32_t length = m_hasLengthOverride ? m_lengthOverride : static_cast<int32_t>(m_body.size() + 4);
    AppendBigEndian(out, static_cast<uint32_t>(length), 4);
    out.append(m_body);
    return out;
}

std::string Printable(const Bytes& bytes)
{
    std::string out;
    for (unsigned char c : bytes)
    {
        // The backslash is escaped too, so a literal one cannot be mistaken for the start of a hex
        // escape.
        if (c >= 0x20 && c < 0x7F && c != '\\')
        {
            out.push_back(static_cast<char>(c));
        }
        else
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out.append(hex);
        }
    }
    return out;
}

} // namespace testsupport
