/*
 * Speaks the client side of a PostgreSQL-style wire protocol by hand, so that tests can see and
 * send exact messages. Outgoing contents are put together with Body and framed by sendPacket or
 * sendMessage. Incoming bytes collect in pending_, from which receive cuts one message at a time,
 * and Reader and the parse functions decode its body. login runs the startup and password
 * exchange, during which receive also stores the process id and cancel key. Trouble on the socket
 * shows as an empty string or a message of type 0, while a body that does not fit its layout
 * throws.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <crypt.h>
#include <netdb.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace rawclient {
namespace {

// Writes the high half of each byte first, in lower case, so 0xAF becomes af. The case matters
// because the password answers hash this text again.
std::string hex(const unsigned char* data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// EVP_Digest sets the real length: 16 bytes for MD5, which gives 32 characters, and 64 for
// SHA-512, which gives 128.
std::string digestHex(const EVP_MD* md, const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, md, nullptr);
    return hex(digest, length);
}

std::string md5Hex(const std::string& data) { return digestHex(EVP_md5(), data); }
std::string sha512Hex(const std::string& data) { return digestHex(EVP_sha512(), data); }

// An unset variable and a text that is not a number both give 0, which callers take as not
// configured.
int envNumber(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

}  // namespace

// Host, password and a non-zero main port are required, or there is no environment at all. The
// other ports and the log path are optional and stay 0 or empty. An empty password counts as set.
std::optional<TestEnvironment> testEnvironment() {
    const char* host = std::getenv("KESTOVA_TEST_HOST");
    const char* password = std::getenv("KESTOVA_TEST_PASSWORD");
    if (host == nullptr || password == nullptr || envNumber("KESTOVA_TEST_PORT") == 0) return std::nullopt;
    TestEnvironment env;
    env.host = host;
    env.port = envNumber("KESTOVA_TEST_PORT");
    env.loadBalancePort = envNumber("KESTOVA_TEST_LB_PORT");
    env.faultPort = envNumber("KESTOVA_TEST_FAULT_PORT");
    env.slowPort = envNumber("KESTOVA_TEST_SLOW_PORT");
    env.password = password;
    const char* log = std::getenv("KESTOVA_TEST_MESSAGE_LOG");
    env.messageLog = log ? log : "";
    return env;
}

RawClient::~RawClient() { close(); }

// Drops any earlier connection first. Only IPv4 is looked up and only the first address is tried;
// after a failure the object is left closed.
bool RawClient::connect(const std::string& host, int port) {
    close();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return false;
    fd_ = ::socket(list->ai_family, list->ai_socktype, 0);
    bool ok = fd_ >= 0 && ::connect(fd_, list->ai_addr, list->ai_addrlen) == 0;
    freeaddrinfo(list);
    if (!ok) close();
    return ok;
}

// Can be called repeatedly, as -1 marks the absence of a socket. Unread bytes go too, or a new
// connection would begin with the remains of the old one.
void RawClient::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

// Frames a packet without a type byte, as startup and cancel need. The length counts its own four
// bytes: the 12-byte cancel body is sent with length 16.
void RawClient::sendPacket(const std::string& body) {
    std::string packet = Body().int32(static_cast<int32_t>(body.size() + 4)).data() + body;
    // MSG_NOSIGNAL keeps a connection closed by the server from ending the test process with
    // SIGPIPE. The result is ignored; a lost connection shows at the next receive.
    if (fd_ >= 0) (void)::send(fd_, packet.data(), packet.size(), MSG_NOSIGNAL);
}

// The length covers itself and the body but not the type byte, so an empty sync message carries
// length 4.
void RawClient::sendMessage(char type, const std::string& body) {
    std::string message(1, type);
    message += Body().int32(static_cast<int32_t>(body.size() + 4)).data() + body;
    if (fd_ >= 0) (void)::send(fd_, message.data(), message.size(), MSG_NOSIGNAL);
}

void RawClient::sendStartup(const std::string& user, const std::map<std::string, std::string>& extra,
                            int32_t packetVersion, int32_t offeredVersion) {
    Body body;
    body.int32(packetVersion);
    // The offered version travels as four raw bytes and a NUL.
    body.str("protocol_version").int32(offeredVersion).byte(0);
    body.str("user").str(user).str("database").str("kestova");
    for (const auto& parameter : extra) body.str(parameter.first).str(parameter.second);
    // After the name and value pairs, one more zero byte ends the list.
    body.str("client_pid").str("4242").byte(0);
    sendPacket(body.data());
}

// Waits for data and appends one chunk of it to pending_. False covers a timeout, an error and a
// connection closed by the server alike.
bool RawClient::waitReadable(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    pending_.append(chunk, static_cast<size_t>(n));
    return true;
}

// Gives exactly count bytes or an empty string; on failure the bytes that did arrive stay in
// pending_. The timeout applies to each wait, so a slow trickle of data can take longer in total.
// A count of 0 also gives an empty string, which receive tells from a failure by comparing sizes.
std::string RawClient::receiveBytes(size_t count, int timeoutMs) {
    while (pending_.size() < count)
        if (!waitReadable(timeoutMs)) return std::string();
    std::string out = pending_.substr(0, count);
    pending_.erase(0, count);
    return out;
}

int RawClient::receiveByte(int timeoutMs) {
    std::string b = receiveBytes(1, timeoutMs);
    // The cast keeps a byte of 0xFF at 255, apart from the -1 for a timeout or a closed
    // connection.
    return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
}

// Reads the five header bytes, type and length, and then length - 4 bytes of body. A Z with length
// 5 thus has a body of one byte. A timeout or a lost connection gives a message of type 0.
Message RawClient::receive(int timeoutMs) {
    std::string header = receiveBytes(5, timeoutMs);
    if (header.size() < 5) return Message{};
    Reader reader(header.substr(1));
    int32_t length = reader.int32();
    Message message;
    message.length = length;
    // A length below 4 would make length - 4 negative and, as size_t, huge. The message is
    // returned with its odd length for the test to inspect.
    if (length < 4) {
        message.type = header[0];
        return message;
    }
    message.body = receiveBytes(static_cast<size_t>(length - 4), timeoutMs);
    if (message.body.size() != static_cast<size_t>(length - 4)) return Message{};
    message.type = header[0];
    // Keeps the process id and key, which a cancel request on another connection has to quote.
    if (message.type == 'K') {
        Reader key(message.body);
        pid_ = key.int32();
        key_ = key.int32();
    }
    return message;
}

// If the connection ends or times out first, the messages so far are returned without a Z at the
// end, so callers can tell by the last type. The timeout holds for each wait, not for the whole
// list.
std::vector<Message> RawClient::receiveUntilReady(int timeoutMs) {
    std::vector<Message> messages;
    for (;;) {
        Message message = receive(timeoutMs);
        if (message.type == 0) return messages;
        messages.push_back(message);
        if (message.type == 'Z') return messages;
    }
}

// Collects all messages and answers password requests on the way, until Z, E or a failed read.
// Other authentication codes, such as 0 for success, need no answer and the loop goes on.
std::vector<Message> RawClient::login(const std::string& user, const std::string& password,
                                      const std::map<std::string, std::string>& extra) {
    sendStartup(user, extra);
    std::vector<Message> messages;
    for (;;) {
        Message message = receive();
        if (message.type == 0) return messages;
        messages.push_back(message);
        if (message.type == 'Z' || message.type == 'E') return messages;
        if (message.type != 'R') continue;
        Reader reader(message.body);
        int32_t code = reader.int32();
        if (code == 3) {
            sendMessage('p', Body().str(password).data());
        } else if (code == 4) {
            // The crypt request brings a salt of two bytes.
            sendMessage('p', Body().str(cryptAnswer(password, reader.bytes(2))).data());
        } else if (code == 5 || code == 65536) {
            // Both hash requests have the same layout: four salt bytes, then the length of the
            // user salt and the user salt itself. The reads must keep this order.
            std::string salt = reader.bytes(4);
            std::string userSalt = reader.bytes(static_cast<size_t>(reader.int32()));
            std::string answer = code == 5 ? md5Answer(password, user, salt) : sha512Answer(password, userSalt, salt);
            sendMessage('p', Body().str(answer).data());
        }
    }
}

Body& Body::byte(uint8_t v) {
    data_.push_back(static_cast<char>(v));
    return *this;
}

// Numbers travel high byte first, so 258 is written as 01 02.
Body& Body::int16(int16_t v) {
    uint16_t u = static_cast<uint16_t>(v);
    data_.push_back(static_cast<char>(u >> 8));
    data_.push_back(static_cast<char>(u & 0xFF));
    return *this;
}

// The conversion to unsigned gives negative values their two's complement bytes; -1 becomes four
// bytes of FF.
Body& Body::int32(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 24; shift >= 0; shift -= 8) data_.push_back(static_cast<char>((u >> shift) & 0xFF));
    return *this;
}

Body& Body::str(const std::string& v) {
    data_ += v;
    data_.push_back('\0');
    return *this;
}

// Adds no terminator, for values whose length was written before them.
Body& Body::raw(const std::string& v) {
    data_ += v;
    return *this;
}

// The bounds check here also protects the integer readers, which are built on it. The unsigned
// result keeps bytes from 0x80 up from spreading sign bits when they are combined.
uint8_t Reader::byte() {
    if (pos_ + 1 > body_.size()) throw std::out_of_range("message too short");
    return static_cast<uint8_t>(body_[pos_++]);
}

int16_t Reader::int16() {
    // The high byte is read in its own statement, because the order of two calls within one
    // expression is not fixed.
    uint16_t hi = byte();
    return static_cast<int16_t>((hi << 8) | byte());
}

int32_t Reader::int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | byte();
    return static_cast<int32_t>(v);
}

int64_t Reader::int64() {
    // Going through uint32_t stops a low half with its top bit set from filling the high half with
    // ones.
    uint64_t hi = static_cast<uint32_t>(int32());
    uint64_t lo = static_cast<uint32_t>(int32());
    return static_cast<int64_t>((hi << 32) | lo);
}

std::string Reader::str() {
    size_t end = body_.find('\0', pos_);
    if (end == std::string::npos) throw std::out_of_range("string without NUL");
    std::string v = body_.substr(pos_, end - pos_);
    // Steps over the NUL, so the next read starts at the following field.
    pos_ = end + 1;
    return v;
}

std::string Reader::bytes(size_t n) {
    if (pos_ + n > body_.size()) throw std::out_of_range("message too short");
    std::string v = body_.substr(pos_, n);
    pos_ += n;
    return v;
}

// Decodes the extended column layout strictly: what does not match throws, so that a shifted field
// is not mistaken for a value.
std::vector<Column> parseRowDescription(const std::string& body) {
    Reader reader(body);
    int16_t count = reader.int16();
    std::vector<Column> columns;
    // The type table count is present only when there are columns; only a count of 0 is accepted.
    if (count > 0 && reader.int32() != 0) throw std::runtime_error("unexpected type table");
    for (int i = 0; i < count; ++i) {
        Column column;
        column.name = reader.str();
        // The schema and table names are in the message only when the table id is not zero, so
        // reading them for a computed column would shift all later fields.
        if (reader.int64() != 0) {
            column.schema = reader.str();
            column.table = reader.str();
        }
        reader.int16();  // column number
        if (reader.byte() != 0) throw std::runtime_error("type OID given as a table index");
        column.typeOid = static_cast<uint32_t>(reader.int32());
        reader.int16();  // type length
        column.nullable = reader.int16();
        column.identity = reader.int16();
        column.typmod = reader.int32();
        reader.int16();  // format
        columns.push_back(column);
    }
    if (!reader.atEnd()) throw std::runtime_error("bytes after the last column");
    return columns;
}

namespace {

struct ParameterEntry {
    uint32_t type;
    int32_t typmod;
};

// Shared by the two functions below, which each keep one part of the entries in marker order. As
// with columns, a type table or leftover bytes throw.
std::vector<ParameterEntry> parseParameters(const std::string& body) {
    Reader reader(body);
    int16_t count = reader.int16();
    std::vector<ParameterEntry> parameters;
    if (count > 0 && reader.int32() != 0) throw std::runtime_error("unexpected type table");
    for (int i = 0; i < count; ++i) {
        if (reader.byte() != 0) throw std::runtime_error("type OID given as a table index");
        const auto type = static_cast<uint32_t>(reader.int32());
        parameters.push_back({type, reader.int32()});
        reader.int16();  // not null
    }
    if (!reader.atEnd()) throw std::runtime_error("bytes after the last parameter");
    return parameters;
}

}  // namespace

std::vector<uint32_t> parseParameterDescription(const std::string& body) {
    std::vector<uint32_t> types;
    for (const ParameterEntry& parameter : parseParameters(body)) types.push_back(parameter.type);
    return types;
}

std::vector<int32_t> parseParameterTypmods(const std::string& body) {
    std::vector<int32_t> typmods;
    for (const ParameterEntry& parameter : parseParameters(body)) typmods.push_back(parameter.typmod);
    return typmods;
}

std::vector<std::optional<std::string>> parseDataRow(const std::string& body) {
    Reader reader(body);
    int16_t count = reader.int16();
    std::vector<std::optional<std::string>> values;
    for (int i = 0; i < count; ++i) {
        int32_t length = reader.int32();
        // A negative length is NULL and has no bytes; length 0 is an empty string.
        if (length < 0) values.emplace_back(std::nullopt);
        else values.emplace_back(reader.bytes(static_cast<size_t>(length)));
    }
    return values;
}

// Each field is a code byte and a NUL-terminated string, and a zero code ends the list. A repeated
// code keeps its last text; a missing end throws.
std::map<char, std::string> parseErrorFields(const std::string& body) {
    Reader reader(body);
    std::map<char, std::string> fields;
    for (;;) {
        char code = static_cast<char>(reader.byte());
        if (code == 0) return fields;
        fields[code] = reader.str();
    }
}

std::string md5Form(const std::string& text, const std::string& salt) { return "md5" + md5Hex(text + salt); }

// The inner hash binds the password to the user name, the outer one adds the salt of this login.
// The outer hash takes the inner one as hex text, not as raw bytes.
std::string md5Answer(const std::string& password, const std::string& user, const std::string& salt) {
    return "md5" + md5Hex(md5Hex(password + user) + salt);
}

// Same two steps as md5Answer, but with the user salt in place of the user name.
std::string sha512Answer(const std::string& password, const std::string& userSalt, const std::string& salt) {
    return "sha512" + sha512Hex(sha512Hex(password + userSalt) + salt);
}

std::string cryptAnswer(const std::string& password, const std::string& salt) {
    // crypt_data is large, so it lives on the heap; make_unique also zeroes it, as crypt_r
    // requires before first use.
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_r(password.c_str(), salt.c_str(), data.get());
    return result ? result : "";
}

// One character for each message, in order, so a one-row result reads TDCZ and an empty list gives
// an empty string.
std::string typesOf(const std::vector<Message>& messages) {
    std::string types;
    for (const auto& message : messages) types.push_back(message.type);
    return types;
}

}  // namespace rawclient
