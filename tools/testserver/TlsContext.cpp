/*
 * Builds the OpenSSL server context from the configured files, or leaves it null when no
 * certificate is named, which enabled() then reports as TLS being off.
 */
#include "TlsContext.h"

#include <openssl/err.h>

#include <csignal>
#include <stdexcept>

namespace testserver {
namespace {

[[noreturn]] void fail(const std::string& what) {
    char reason[256];
    // Takes the oldest entry of OpenSSL's error queue as the reason.
    ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
    throw std::runtime_error(what + ": " + reason);
}

}  // namespace

TlsContext::TlsContext(const TlsOptions& options) {
    if (options.certFile.empty()) return;
    // SSL_write on a socket the client has closed must not kill the server.
    std::signal(SIGPIPE, SIG_IGN);
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_) fail("could not create the TLS context");
    if (SSL_CTX_use_certificate_chain_file(ctx_, options.certFile.c_str()) != 1)
        fail("could not load " + options.certFile);
    if (SSL_CTX_use_PrivateKey_file(ctx_, options.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
        fail("could not load " + options.keyFile);
    if (options.clientCaFile.empty()) return;
    if (SSL_CTX_load_verify_locations(ctx_, options.clientCaFile.c_str(), nullptr) != 1)
        fail("could not load " + options.clientCaFile);
    // The second flag makes the handshake fail for a client that sends no certificate;
    // SSL_VERIFY_PEER alone would accept it.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
}

// SSL_CTX_free ignores null.
TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

}  // namespace testserver
