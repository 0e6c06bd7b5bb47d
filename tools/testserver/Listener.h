#pragma once

#include "ServerContext.h"

namespace testserver {

// Listens on the loopback address and serves every connection on a thread of its own.
class Listener {
public:
    explicit Listener(ServerContext& context);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const { return port_; }
    // Accepts connections until the process ends.
    [[noreturn]] void serveForever();

private:
    ServerContext& context_;
    int fd_;
    int port_;
};

}  // namespace testserver
