/*
 * Opens a TCP socket on the IPv4 loopback address and gives each accepted connection a detached
 * thread. The constructor either leaves the socket listening or throws. The threads are not joined
 * and reach the context through this object, so both must outlive them.
 */
#include "Listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "Session.h"

namespace testserver {

Listener::Listener(ServerContext& context) : context_(context), fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(context.options.port));
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0) {
        // Saved first, since close may change errno.
        std::string reason = std::strerror(errno);
        ::close(fd_);
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(context.options.port) + ": " + reason);
    }
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // Read back from the socket because port 0 lets the kernel choose one.
    port_ = ntohs(address.sin_port);
}

Listener::~Listener() { ::close(fd_); }

void Listener::serveForever() {
    for (;;) {
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            // An interrupted call or aborted connection is retried at once. Other errors, such as
            // running out of descriptors, may persist, and the pause keeps the loop from spinning.
            if (errno != EINTR && errno != ECONNABORTED) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread([this, client] { runSession(context_, client); }).detach();
    }
}

}  // namespace testserver
