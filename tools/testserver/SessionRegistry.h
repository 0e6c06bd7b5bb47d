#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include <libpq-fe.h>

namespace testserver {

// Running sessions by backend process id, so that a cancel request arriving on another
// connection reaches the PostgreSQL query of the right session.
class SessionRegistry {
public:
    // Takes ownership of the cancel handle.
    void add(int32_t pid, int32_t key, PGcancel* cancel);
    void remove(int32_t pid);
    // True when pid and key matched a session and the cancel was passed on.
    bool cancel(int32_t pid, int32_t key);

private:
    struct Entry {
        int32_t key;
        PGcancel* cancel;
    };
    std::mutex mutex_;
    std::map<int32_t, Entry> sessions_;
};

}  // namespace testserver
