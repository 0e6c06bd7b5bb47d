/*
 * Encodes and decodes length-prefixed messages. The builder's append calls collect fields in body_
 * and return the builder so they chain; finish() adds the framing last, once the length is known.
 * The reader walks a body with pos_, which moves only after a field's check has passed, so a
 * throwing read leaves the position unchanged. It holds a reference, so the body string must
 * outlive it.
 */
#include "WireMessage.h"

namespace testserver {

MessageBuilder::MessageBuilder(char type) : type_(type) {}

MessageBuilder& MessageBuilder::byte(uint8_t value) {
    body_.push_back(static_cast<char>(value));
    return *this;
}

MessageBuilder& MessageBuilder::int16(int16_t value) {
    uint16_t v = static_cast<uint16_t>(value);
    body_.push_back(static_cast<char>(v >> 8));
    body_.push_back(static_cast<char>(v & 0xFF));
    return *this;
}

MessageBuilder& MessageBuilder::int32(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) body_.push_back(static_cast<char>((v >> shift) & 0xFF));
    return *this;
}

MessageBuilder& MessageBuilder::int64(int64_t value) {
    uint64_t v = static_cast<uint64_t>(value);
    // The high half goes first to keep the order big-endian: 1 becomes int32 0, then int32 1.
    int32(static_cast<int32_t>(v >> 32));
    return int32(static_cast<int32_t>(v & 0xFFFFFFFFu));
}

MessageBuilder& MessageBuilder::str(const std::string& value) {
    body_.append(value);
    body_.push_back('\0');
    return *this;
}

MessageBuilder& MessageBuilder::bytes(const void* data, size_t length) {
    body_.append(static_cast<const char*>(data), length);
    return *this;
}

std::string MessageBuilder::finish() const {
    std::string out;
    out.reserve(body_.size() + 5);
    if (type_ != 0) out.push_back(type_);
    // The type byte is not counted: a 3-byte body gives 7, though the output with a type is 8
    // bytes.
    uint32_t length = static_cast<uint32_t>(body_.size() + 4);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
    out.append(body_);
    return out;
}

void MessageReader::need(size_t length) const {
    // Comparing with what is left, instead of adding length to pos_, means a huge length cannot
    // wrap around.
    if (remaining() < length) throw ProtocolError("message is shorter than its fields");
}

uint8_t MessageReader::byte() {
    need(1);
    return static_cast<uint8_t>(body_[pos_++]);
}

int16_t MessageReader::int16() {
    need(2);
    uint16_t v = static_cast<uint16_t>((static_cast<uint8_t>(body_[pos_]) << 8) | static_cast<uint8_t>(body_[pos_ + 1]));
    pos_ += 2;
    return static_cast<int16_t>(v);
}

int32_t MessageReader::int32() {
    need(4);
    uint32_t v = 0;
    // Without the uint8_t cast, a negative char would sign-extend and overwrite the higher bytes
    // already in v.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(body_[pos_ + i]);
    pos_ += 4;
    return static_cast<int32_t>(v);
}

std::string MessageReader::str() {
    size_t end = body_.find('\0', pos_);
    if (end == std::string::npos) throw ProtocolError("string field without its terminating NUL");
    std::string value = body_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return value;
}

std::string MessageReader::bytes(size_t length) {
    need(length);
    std::string value = body_.substr(pos_, length);
    pos_ += length;
    return value;
}

}  // namespace testserver
