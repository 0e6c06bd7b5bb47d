#ifndef KESTOVA_TESTS_WIREMESSAGE_H
#define KESTOVA_TESTS_WIREMESSAGE_H

#include <cstdint>
#include <string>

namespace testsupport
{
// Raw bytes as they travel on the wire; std::string keeps NULs and concatenates easily.
using Bytes = std::string;

// Builds one protocol message: type byte (none for type 0), big-endian int32
// length counting itself and the body, then the body. Integers are big-endian.
class WireMessage
{
public:
    explicit WireMessage(char type);

    WireMessage& byte(uint8_t value);
    WireMessage& int16(int16_t value);
    WireMessage& int32(int32_t value);
    WireMessage& int64(int64_t value);
    WireMessage& str(const std::string& text); // the text and its NUL
    WireMessage& raw(const Bytes& bytes);
    // Writes this length word instead of the true one (for malformed messages).
    WireMessage& lengthOverride(int32_t length);

    Bytes bytes() const;
    operator Bytes() const { return bytes(); }

private:
    char m_type;
    Bytes m_body;
    bool m_hasLengthOverride = false;
    int32_t m_lengthOverride = 0;
};

// Messages concatenate into the byte stream that carries them.
inline Bytes operator+(const WireMessage& a, const WireMessage& b) { return a.bytes() + b.bytes(); }
inline Bytes operator+(const WireMessage& a, const Bytes& b) { return a.bytes() + b; }
inline Bytes operator+(const Bytes& a, const WireMessage& b) { return a + b.bytes(); }

// Printable rendering of bytes for failure messages: printable ASCII as is, the rest as \xNN.
std::string Printable(const Bytes& bytes);

} // namespace testsupport

#endif
