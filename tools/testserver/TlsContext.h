#pragma once

#include <openssl/ssl.h>

#include "ServerOptions.h"

namespace testserver {

// The server's TLS set-up, shared by all sessions; without a certificate the
// server declines SSL requests.
class TlsContext {
public:
    // Throws std::runtime_error when a configured file cannot be used.
    explicit TlsContext(const TlsOptions& options);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    bool enabled() const { return ctx_ != nullptr; }
    SSL_CTX* get() const { return ctx_; }

private:
    SSL_CTX* ctx_ = nullptr;
};

}  // namespace testserver
