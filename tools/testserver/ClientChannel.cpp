/*
 * Carries the bytes between one client socket and the session, plain or through TLS, and injects
 * the configured faults on the way out. Input is read in chunks into in_ and handed out from
 * inPos_, so one receive may serve several messages. Output collects in out_, moves to pending_ on
 * a flush and is written from there. Reading never flushes, so a caller that expects a reply must
 * flush its request first. Lost connections and deliberate drops both surface as SessionEnded,
 * while bad lengths raise ProtocolError.
 */
#include "ClientChannel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "WireMessage.h"

namespace testserver {
namespace {

// Queued output is written once it reaches this size, so a large result doesn't pile up in memory
// until the next flush.
constexpr size_t kFlushThreshold = 64 * 1024;
// Checked before the body is allocated, so a bogus length word can't make the server reserve
// gigabytes.
constexpr int32_t kMaxMessageLength = 256 * 1024 * 1024;
constexpr int32_t kMaxPacketLength = 10000;

// Big-endian, with each byte widened to unsigned first, because shifting a byte of 128 or more by
// 24 would overflow a signed int. 00 00 01 02 gives 258; FF FF FF FF gives -1, which the callers'
// minimum checks refuse.
int32_t decodeInt32(const unsigned char* p) {
    return static_cast<int32_t>((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]));
}

}  // namespace

// Takes over the descriptor, which the destructor closes; the fault options are copied.
ClientChannel::ClientChannel(int fd, const FaultOptions& faults) : fd_(fd), faults_(faults) {}

// The order counts: queued output has to leave before SSL_shutdown announces the end of the TLS
// stream, and the session is freed before its socket closes. SSL_free leaves a descriptor set with
// SSL_set_fd open, hence the separate close. Exceptions are caught because one leaving a
// destructor would terminate the program.
ClientChannel::~ClientChannel() {
    try {
        flush();
    } catch (const std::exception&) {
        // the peer is gone; nothing left to tell it
    }
    if (ssl_) {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
    ::close(fd_);
}

// Blocks until length bytes have arrived. With 3 bytes buffered and 5 wanted, it copies 3, refills
// in_ and copies 2; the surplus stays for the next call.
void ClientChannel::readExact(void* data, size_t length) {
    char* target = static_cast<char*>(data);
    while (length > 0) {
        if (inPos_ == in_.size()) {
            // No flush here: answers wait for a sync or flush, as the client reads them then.
            char chunk[65536];
            ssize_t n = receive(chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw SessionEnded("client closed the connection");
            // Overwriting in_ loses nothing, since this point is reached only when all of it has
            // been consumed.
            in_.assign(chunk, static_cast<size_t>(n));
            inPos_ = 0;
        }
        size_t take = std::min(length, in_.size() - inPos_);
        std::memcpy(target, in_.data() + inPos_, take);
        inPos_ += take;
        target += take;
        length -= take;
    }
}

std::string ClientChannel::readPacket() {
    unsigned char header[4];
    readExact(header, 4);
    int32_t length = decodeInt32(header);
    // The length counts its own 4 bytes, so the minimum of 8 guarantees a body of at least 4 bytes
    // and the maximum allows 9996.
    if (length < 8 || length > kMaxPacketLength) throw ProtocolError("invalid startup packet length");
    std::string body(static_cast<size_t>(length - 4), '\0');
    readExact(&body[0], body.size());
    return body;
}

char ClientChannel::readMessage(std::string& body) {
    unsigned char header[5];
    readExact(header, 5);
    int32_t length = decodeInt32(header + 1);
    // The length covers itself but not the type byte: 4 means an empty body, 10 a body of 6 bytes.
    if (length < 4 || length > kMaxMessageLength) throw ProtocolError("invalid message length");
    body.assign(static_cast<size_t>(length - 4), '\0');
    if (!body.empty()) readExact(&body[0], body.size());
    return static_cast<char>(header[0]);
}

// A socket may take only part of the data, so the loop resumes after the bytes already accepted
// and retries when a signal interrupts the call.
void ClientChannel::writeAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = transmit(bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw SessionEnded("client connection lost while sending");
        done += static_cast<size_t>(n);
    }
}

void ClientChannel::send(const std::string& message) {
    if (faults_.delayMs > 0) {
        // Messages queued earlier go out before the pause, which keeps the stream in order. The
        // sleep blocks the calling thread.
        flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(faults_.delayMs));
        writeAll(message);
        return;
    }
    out_.append(message);
    if (out_.size() >= kFlushThreshold) flush();
}

void ClientChannel::sendDataRow(const std::string& message) {
    send(message);
    // Counts rows over the whole connection, not per statement. A negative limit turns the fault
    // off; 0 acts like 1, because the check follows the increment.
    ++rowsSent_;
    if (faults_.closeAfterRows >= 0 && rowsSent_ >= faults_.closeAfterRows) {
        // Without this flush drop would discard the queued rows, and the client would see fewer
        // than the configured number.
        flush();
        drop("connection dropped after the configured number of rows");
    }
}

void ClientChannel::drop(const std::string& reason) {
    // Emptied so that the destructor's flush has nothing left to send. The descriptor itself stays
    // open until then.
    out_.clear();
    ::shutdown(fd_, SHUT_RDWR);
    throw SessionEnded(reason);
}

// Output still queued at this point would later leave through the TLS session, so a plain-text
// answer must be flushed before the call. A session whose handshake fails is freed by the
// destructor.
void ClientChannel::startTls(SSL_CTX* ctx) {
    ssl_ = SSL_new(ctx);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1 || SSL_accept(ssl_) != 1)
        throw SessionEnded("TLS handshake with the client failed");
}

// Maps SSL_read's outcome onto recv's conventions for readExact: -1 with errno EINTR asks for a
// retry, 0 ends the session.
ssize_t ClientChannel::receive(char* data, size_t length) {
    if (!ssl_) return ::recv(fd_, data, length, 0);
    int n = SSL_read(ssl_, data, static_cast<int>(length));
    return n > 0 ? n : (SSL_get_error(ssl_, n) == SSL_ERROR_SYSCALL && errno == EINTR ? -1 : 0);
}

// MSG_NOSIGNAL makes a send to a closed peer return an error instead of raising SIGPIPE, which
// would by default end the process. A TLS failure becomes 0, which writeAll reports as a lost
// connection.
ssize_t ClientChannel::transmit(const char* data, size_t length) {
    if (!ssl_) return ::send(fd_, data, length, MSG_NOSIGNAL);
    int n = SSL_write(ssl_, data, static_cast<int>(length));
    return n > 0 ? n : 0;
}

void ClientChannel::sendRawBytes(const std::string& bytes) { send(bytes); }

void ClientChannel::flush() {
    if (out_.empty()) return;
    // Out of out_ before the write, which may throw; both buffers keep their capacity.
    pending_.clear();
    // If the write throws, out_ is already empty, so the flush in the destructor doesn't send the
    // same bytes twice.
    pending_.swap(out_);
    writeAll(pending_);
}

// The flag is set before sending, so even a send that throws isn't repeated. The explicit count of
// 5 is needed because the string constructor would otherwise stop at the first zero byte.
void ClientChannel::maybeSendMalformed() {
    if (!faults_.malformedMessage || malformedSent_) return;
    malformedSent_ = true;
    // A command-complete whose length word cannot even hold itself.
    send(std::string("C\0\0\0\3", 5));
}

}  // namespace testserver
