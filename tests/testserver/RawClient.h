#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A bare client of the Kestova wire protocol for driving the test server byte by byte.
// Every wait is bounded; a silent server shows up as a message of type 0.
namespace rawclient {

struct Message {
    char type = 0;  // 0: nothing arrived in time, or the connection closed
    std::string body;
    int32_t length = 0;  // the length word as sent
};

// Where the test servers run, from the environment that scripts/testserver-up exports.
struct TestEnvironment {
    std::string host;
    int port = 0;
    int loadBalancePort = 0;
    int faultPort = 0;      // drops the connection after 5 rows
    int slowPort = 0;       // delays every message and sends one malformed message
    std::string password;
    std::string messageLog;
};
std::optional<TestEnvironment> testEnvironment();

constexpr int32_t kProtocol35 = 0x30005;
constexpr int32_t kProtocol36 = 0x30006;

class RawClient {
public:
    RawClient() = default;
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connect(const std::string& host, int port);
    void close();

    // A packet without type byte: the length word is added.
    void sendPacket(const std::string& body);
    void sendMessage(char type, const std::string& body);
    void sendStartup(const std::string& user, const std::map<std::string, std::string>& extra = {},
                     int32_t packetVersion = kProtocol35, int32_t offeredVersion = kProtocol36);
    // One raw byte (answers to load-balance and SSL requests), -1 when none came.
    int receiveByte(int timeoutMs = 10000);
    std::string receiveBytes(size_t count, int timeoutMs = 10000);
    Message receive(int timeoutMs = 10000);
    // Messages up to and including the ready-for-query message (or until the server stops).
    std::vector<Message> receiveUntilReady(int timeoutMs = 10000);

    // Startup and authentication as the client library answers each request; returns the
    // messages after the startup packet up to ready-for-query.
    std::vector<Message> login(const std::string& user, const std::string& password,
                               const std::map<std::string, std::string>& extra = {});

    int32_t backendPid() const { return pid_; }
    int32_t cancelKey() const { return key_; }

private:
    bool waitReadable(int timeoutMs);

    int fd_ = -1;
    std::string pending_;
    int32_t pid_ = 0;
    int32_t key_ = 0;
};

// Builders and readers of message bodies.
class Body {
public:
    Body& byte(uint8_t v);
    Body& int16(int16_t v);
    Body& int32(int32_t v);
    Body& str(const std::string& v);
    Body& raw(const std::string& v);
    const std::string& data() const { return data_; }

private:
    std::string data_;
};

class Reader {
public:
    explicit Reader(const std::string& body) : body_(body) {}
    uint8_t byte();
    int16_t int16();
    int32_t int32();
    int64_t int64();
    std::string str();
    std::string bytes(size_t n);
    bool atEnd() const { return pos_ == body_.size(); }

private:
    std::string body_;
    size_t pos_ = 0;
};

// A column of a row description in the layouts above protocol 3.3.
struct Column {
    std::string name;
    uint32_t typeOid;
    int32_t typmod;
    int16_t nullable;
    int16_t identity;
    std::string schema;  // empty when the column comes from no table
    std::string table;
};
std::vector<Column> parseRowDescription(const std::string& body);
// Parameter type OIDs of a parameter description above protocol 3.3.
std::vector<uint32_t> parseParameterDescription(const std::string& body);
// The type modifier of each parameter, -1 where the server gives none.
std::vector<int32_t> parseParameterTypmods(const std::string& body);
std::vector<std::optional<std::string>> parseDataRow(const std::string& body);
std::map<char, std::string> parseErrorFields(const std::string& body);

// "md5" + hex MD5(text || salt): the one-stage form of a new password.
std::string md5Form(const std::string& text, const std::string& salt);
// Answers the client library sends.
std::string md5Answer(const std::string& password, const std::string& user, const std::string& salt);
std::string sha512Answer(const std::string& password, const std::string& userSalt, const std::string& salt);
std::string cryptAnswer(const std::string& password, const std::string& salt);

// Types of the messages in order, e.g. "TDCZ".
std::string typesOf(const std::vector<Message>& messages);

}  // namespace rawclient
