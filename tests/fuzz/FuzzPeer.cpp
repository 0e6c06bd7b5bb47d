#include "FuzzPeer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzz
{
namespace
{
std::atomic<const FuzzPeer*> g_peer{nullptr};

[[noreturn]] void fatal(const char* what)
{
    std::perror(what);
    std::abort();
}

bool nothingUnread(int socket)
{
    int unread = 0;
    return ioctl(socket, FIONREAD, &unread) == 0 && unread == 0;
}
} // namespace

FuzzPeer::FuzzPeer(const uint8_t* data, size_t size)
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        fatal("socketpair");
    m_peer = fds[0];
    m_client = fds[1];
    // Room for the whole stream, so that it is queued before the client reads.
    const int room = 4 * kMaxBytes;
    setsockopt(m_peer, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    if (size > kMaxBytes)
        size = kMaxBytes;
    for (size_t sent = 0; sent < size;)
    {
        const ssize_t n = send(m_peer, data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            fatal("queueing the server stream");
        sent += static_cast<size_t>(n);
    }
    fcntl(m_client, F_SETFL, O_NONBLOCK);
    m_drain = std::thread(&FuzzPeer::drain, this);
    g_peer = this;
}

FuzzPeer::~FuzzPeer()
{
    g_peer = nullptr;
    endStream();
    m_drain.join();
    close(m_peer);
}

void FuzzPeer::endStream() const { shutdown(m_peer, SHUT_WR); }

void FuzzPeer::drain() const
{
    char sink[16384];
    while (recv(m_peer, sink, sizeof sink, 0) > 0)
    {
    }
}
} // namespace fuzz

// The library waits for its socket with poll(); this one ends the fuzz
// server's stream when the client waits to read with nothing left unread.
extern "C" int poll(struct pollfd* fds, nfds_t count, int timeoutMs)
{
    const fuzz::FuzzPeer* peer = fuzz::g_peer;
    for (nfds_t i = 0; peer && i < count; ++i)
    {
        if (fds[i].fd == peer->clientSocket() && (fds[i].events & POLLIN) && fuzz::nothingUnread(fds[i].fd))
            peer->endStream();
    }
    timespec timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000000L};
    return ppoll(fds, count, timeoutMs < 0 ? nullptr : &timeout, nullptr);
}
