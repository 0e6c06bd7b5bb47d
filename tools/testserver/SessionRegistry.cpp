/*
 * Keeps a mutex-guarded map from process id to cancel handle: add stores a handle, cancel uses it
 * on behalf of another connection, and remove frees it.
 */
#include "SessionRegistry.h"

namespace testserver {

void SessionRegistry::add(int32_t pid, int32_t key, PGcancel* cancel) {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_[pid] = Entry{key, cancel};
}

void SessionRegistry::remove(int32_t pid) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(pid);
    if (it == sessions_.end()) return;
    PQfreeCancel(it->second.cancel);
    sessions_.erase(it);
}

bool SessionRegistry::cancel(int32_t pid, int32_t key) {
    // Held across PQcancel so that the session cannot free the handle meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(pid);
    // An unknown pid and a wrong key both give false, without calling PQcancel.
    if (it == sessions_.end() || it->second.key != key) return false;
    char error[256];
    return PQcancel(it->second.cancel, error, sizeof error) == 1;
}

}  // namespace testserver
