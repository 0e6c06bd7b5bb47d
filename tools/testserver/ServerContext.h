/*
 * Builds the common state once from the parsed options; the atomic member makes it non-copyable,
 * so sessions take it by reference.
 */
#pragma once

#include <atomic>

#include "BackendCatalog.h"
#include "MessageLog.h"
#include "ServerOptions.h"
#include "SessionRegistry.h"
#include "TlsContext.h"
#include "UserStore.h"

namespace testserver {

// What every session of one server shares.
struct ServerContext {
    explicit ServerContext(const ServerOptions& opts)
        : options(opts), users(opts.users), log(opts.messageLog), catalog(opts.backendConninfo), tls(opts.tls) {}

    const ServerOptions options;
    UserStore users;
    MessageLog log;
    SessionRegistry sessions;
    BackendCatalog catalog;
    TlsContext tls;
    // Atomic, so concurrent increments give distinct ids, starting at 1000.
    std::atomic<int32_t> nextSessionId{1000};
};

}  // namespace testserver
