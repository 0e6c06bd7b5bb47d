#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <openssl/ssl.h>

#include "ServerOptions.h"

namespace testserver {

// The client closed the connection, or the server dropped it on purpose.
class SessionEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One client socket: buffered reading of packets and messages, buffered writing with the
// configured faults applied; after startTls, through the TLS session.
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
    // Accepts the client's TLS handshake; from then on all bytes go through the session.
    void startTls(SSL_CTX* ctx);
    // The socket, for exchanges a library runs on it directly (Kerberos 5).
    int fd() const { return fd_; }

    // Sends one malformed message, once per session, when that fault is on.
    void maybeSendMalformed();
    // Drops the connection at once, unflushed output and all; throws SessionEnded with the reason.
    [[noreturn]] void drop(const std::string& reason);

private:
    void readExact(void* data, size_t length);
    void writeAll(const std::string& bytes);

    ssize_t receive(char* data, size_t length);
    ssize_t transmit(const char* data, size_t length);

    int fd_;
    SSL* ssl_ = nullptr;
    FaultOptions faults_;
    std::string in_;
    size_t inPos_ = 0;
    std::string out_;
    std::string pending_;  // the bytes being written
    int64_t rowsSent_ = 0;
    bool malformedSent_ = false;
};

}  // namespace testserver
