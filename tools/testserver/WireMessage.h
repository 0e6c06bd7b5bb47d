#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace testserver {

// A peer sent bytes that do not form the message they claim to be.
class ProtocolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds one message: an optional type byte, the int32 length (counting itself) and the body.
// All integers are big-endian.
class MessageBuilder {
public:
    explicit MessageBuilder(char type);  // type 0: no type byte (startup-phase packets)

    MessageBuilder& byte(uint8_t value);
    MessageBuilder& int16(int16_t value);
    MessageBuilder& int32(int32_t value);
    MessageBuilder& int64(int64_t value);
    MessageBuilder& str(const std::string& value);  // with its NUL
    MessageBuilder& bytes(const void* data, size_t length);

    char type() const { return type_; }
    std::string finish() const;

private:
    char type_;
    std::string body_;
};

// Reads the fields of one received body; every read past the end throws ProtocolError.
class MessageReader {
public:
    explicit MessageReader(const std::string& body) : body_(body) {}

    uint8_t byte();
    int16_t int16();
    int32_t int32();
    std::string str();
    std::string bytes(size_t length);
    size_t remaining() const { return body_.size() - pos_; }
    bool atEnd() const { return pos_ == body_.size(); }

private:
    void need(size_t length) const;

    const std::string& body_;
    size_t pos_ = 0;
};

}  // namespace testserver
