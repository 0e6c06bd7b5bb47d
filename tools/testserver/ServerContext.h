#pragma once

#include <atomic>

#include "BackendCatalog.h"
#include "MessageLog.h"
#include "ServerOptions.h"
#include "SessionRegistry.h"
#include "UserStore.h"

namespace testserver {

// What every session of one server shares.
struct ServerContext {
    explicit ServerContext(const ServerOptions& opts)
        : options(opts), users(opts.users), log(opts.messageLog), catalog(opts.backendConninfo) {}

    const ServerOptions options;
    UserStore users;
    MessageLog log;
    SessionRegistry sessions;
    BackendCatalog catalog;
    std::atomic<int32_t> nextSessionId{1000};
};

}  // namespace testserver
