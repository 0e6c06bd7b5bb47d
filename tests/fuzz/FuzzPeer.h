#ifndef KESTOVA_FUZZ_FUZZPEER_H
#define KESTOVA_FUZZ_FUZZPEER_H

#include <cstddef>
#include <cstdint>
#include <thread>

namespace fuzz
{
// The server's end of a socket pair for one fuzz input. Every byte the server
// "sends" is queued before the client reads anything, so a run depends only
// on the input. The server closes its side only once the client waits for
// more than it sent (the first wait to read that finds nothing unread), as a
// server does that has nothing more to say: until then the client sees a
// live connection that has no more data yet. What the client writes is read
// and dropped on a thread, so the client never blocks on a full socket.
// One peer exists at a time.
class FuzzPeer
{
public:
    // At most kMaxBytes of the stream are sent; the rest is cut off.
    static const size_t kMaxBytes = 128 * 1024;

    FuzzPeer(const uint8_t* data, size_t size);
    // The client must have closed its socket by now (PQfinish or freePGconn).
    ~FuzzPeer();
    FuzzPeer(const FuzzPeer&) = delete;
    FuzzPeer& operator=(const FuzzPeer&) = delete;

    // The client's end, non-blocking as on a real connection; the connection
    // that takes it closes it.
    int clientSocket() const { return m_client; }
    // Ends what the server sends: the client reads end of data next.
    void endStream() const;

private:
    void drain() const;

    int m_peer = -1;
    int m_client = -1;
    std::thread m_drain;
};
} // namespace fuzz

#endif
