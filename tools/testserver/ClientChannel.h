#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "ServerOptions.h"

namespace testserver {

// The client closed the connection, or the server dropped it on purpose.
class SessionEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One client socket: buffered reading of packets and messages, buffered writing with the
// configured faults applied. TLS will wrap the raw reads and writes here.
class ClientChannel {
public:
    ClientChannel(int fd, const FaultOptions& faults);
    ~ClientChannel();
    ClientChannel(const ClientChannel&) = delete;
    ClientChannel& operator=(const ClientChannel&) = delete;

    // A startup-phase packet: int32 length (counting itself), then the body returned here.
    std::string readPacket();
    // A typed message: returns the type, fills the body.
    char readMessage(std::string& body);

    // Queues one complete message (see MessageBuilder::finish); with a delay fault it goes out at once.
    void send(const std::string& message);
    // Queues a message without any fault delay; it leaves with the next flush.
    void sendQueued(const std::string& message) { out_.append(message); }
    // Queues a data row and applies the close-after-rows fault.
    void sendDataRow(const std::string& message);
    void sendRawBytes(const std::string& bytes);
    void flush();
    // The socket, for exchanges a library runs on it directly (Kerberos 5).
    int fd() const { return fd_; }

    // Sends one malformed message, once per session, when that fault is on.
    void maybeSendMalformed();

private:
    void readExact(void* data, size_t length);
    void writeAll(const std::string& bytes);

    int fd_;
    FaultOptions faults_;
    std::string in_;
    size_t inPos_ = 0;
    std::string out_;
    int64_t rowsSent_ = 0;
    bool malformedSent_ = false;
};

}  // namespace testserver
