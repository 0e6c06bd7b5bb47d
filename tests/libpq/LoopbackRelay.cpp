/*
 * Relays bytes between TCP clients on a loopback port and queued peer sockets, using one
 * background thread. The thread polls a wake pipe, the listener and both ends of each pair; an
 * accepted client takes the oldest waiting peer, so peers must be queued before their client
 * connects. The mutex guards the pairs, the waiting peers and the accept count, which callers and
 * the thread share. The destructor stops the thread through the pipe before it closes the
 * descriptors.
 */
#include "LoopbackRelay.h"

#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

LoopbackRelay::LoopbackRelay()
{
    m_listener = testsupport::ListenOnLoopback(16, m_port);
    if (m_listener < 0 || pipe(m_wake) != 0)
        return;
    m_thread = std::thread(&LoopbackRelay::run, this);
}

LoopbackRelay::~LoopbackRelay()
{
    if (m_thread.joinable())
    {
        const char stop = 'x';
        if (write(m_wake[1], &stop, 1) == 1)
            m_thread.join();
        else
            m_thread.detach();
    }
    for (const Pair& pair : m_pairs)
    {
        close(pair.client);
        close(pair.peer);
    }
    for (int peer : m_waitingPeers)
        close(peer);
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            close(fd);
}

void LoopbackRelay::addPeerSocket(int socket)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waitingPeers.push_back(socket);
}

int LoopbackRelay::acceptedConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_accepted;
}

void LoopbackRelay::acceptOne()
{
    const int client = accept(m_listener, nullptr, nullptr);
    if (client < 0)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counted before the peer check, so connections closed for want of a peer are included.
    ++m_accepted;
    if (m_waitingPeers.empty())
    {
        close(client);
        return;
    }
    m_pairs.push_back({client, m_waitingPeers.front()});
    m_waitingPeers.erase(m_waitingPeers.begin());
}

bool LoopbackRelay::forward(int from, int to)
{
    char buffer[4096];
    const ssize_t n = recv(from, buffer, sizeof buffer, 0);
    // An interrupted or empty read keeps the pair open; a return of 0 from recv means the sender
    // closed, which ends it.
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (n <= 0)
        return false;
    // send may take only part: if 1000 of 4096 bytes go out, the next round sends 3096 from offset
    // 1000.
    for (ssize_t done = 0; done < n;)
    {
        // MSG_NOSIGNAL turns a write to a closed socket into an error return instead of a SIGPIPE
        // that would kill the test process.
        const ssize_t sent = send(to, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

void LoopbackRelay::run()
{
    for (;;)
    {
        std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        std::vector<Pair> pairs;
        {
            // Polling works on a copy, so the mutex isn't held while poll waits.
            std::lock_guard<std::mutex> lock(m_mutex);
            pairs = m_pairs;
        }
        for (const Pair& pair : pairs)
        {
            fds.push_back({pair.client, POLLIN, 0});
            fds.push_back({pair.peer, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN)
            acceptOne();
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            // Slots 0 and 1 are the wake pipe and the listener, so pair 1 sits at slots 4 and 5. A
            // pair accepted in this round has no slot until the next.
            const pollfd& fromClient = fds[2 + 2 * i];
            const pollfd& fromPeer = fds[3 + 2 * i];
            bool open = true;
            if (fromClient.revents)
                open = forward(pairs[i].client, pairs[i].peer);
            if (open && fromPeer.revents)
                open = forward(pairs[i].peer, pairs[i].client);
            if (!open)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Looked up by descriptor because earlier erasures shift the positions in m_pairs.
                for (size_t j = 0; j < m_pairs.size(); ++j)
                    if (m_pairs[j].client == pairs[i].client)
                    {
                        close(m_pairs[j].client);
                        close(m_pairs[j].peer);
                        m_pairs.erase(m_pairs.begin() + static_cast<long>(j));
                        break;
                    }
            }
        }
    }
}
