/*
 * Accepts one client on a loopback port, connects to the real server and copies bytes both ways on
 * a background thread. The constructor listens before it starts that thread, so a client can
 * connect as soon as it returns. The recording is shared between the thread and the callers under
 * a mutex, and is handed over once the thread has ended.
 */
#include "RecordingRelay.h"

#include "LoopbackListener.h"

#include <cstdio>
#include <cstdlib>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
[[noreturn]] void fatal(const char* what)
{
    std::perror(what);
    std::exit(1);
}

int connectTo(const std::string& host, const std::string& port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0 || !list)
        fatal("resolving the server");
    const int fd = socket(list->ai_family, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, list->ai_addr, list->ai_addrlen) != 0)
        fatal("connecting to the server");
    freeaddrinfo(list);
    return fd;
}
} // namespace

RecordingRelay::RecordingRelay(const std::string& serverHost, const std::string& serverPort)
{
    m_listener = testsupport::ListenOnLoopback(1, m_port);
    if (m_listener < 0)
        fatal("relay listener");
    // The thread holds its own copies of both strings, so the caller's may go away.
    m_thread = std::thread(&RecordingRelay::run, this, serverHost, serverPort);
}

RecordingRelay::~RecordingRelay()
{
    if (m_thread.joinable())
        finish();
}

size_t RecordingRelay::recordedSize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recorded.size();
}

std::string RecordingRelay::finish()
{
    // Blocks until a client has connected and the relay has ended. A second call would throw here,
    // since the thread is no longer joinable; the destructor checks for that.
    m_thread.join();
    close(m_listener);
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recorded;
}

void RecordingRelay::run(const std::string& serverHost, const std::string& serverPort)
{
    const int client = accept(m_listener, nullptr, nullptr);
    if (client < 0)
        fatal("relay accept");
    const int server = connectTo(serverHost, serverPort);
    relay(client, server);
    close(client);
    close(server);
}

// Runs until either side closes; what the server sent is kept before the
// client sees it, so recordedSize covers everything the client has read.
void RecordingRelay::relay(int client, int server)
{
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buffer[65536];
    for (;;)
    {
        if (poll(fds, 2, -1) < 0)
            fatal("relay poll");
        for (int i = 0; i < 2; ++i)
        {
            // A hang-up or error also goes on to recv, whose result of 0 or less ends the relay.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            if (fds[i].fd == server)
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_recorded.append(buffer, static_cast<size_t>(n));
            }
            // The other end is 1 - i: client bytes (0) go to the server (1).
            if (send(fds[1 - i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                return;
        }
    }
}
