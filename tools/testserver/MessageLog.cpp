/*
 * Appends one line per call to a log that several threads may share. The line is complete before
 * the lock is taken, so the mutex covers only the write and the flush, and lines do not mix.
 */
#include "MessageLog.h"

#include <cstdio>
#include <stdexcept>

namespace testserver {

MessageLog::MessageLog(const std::string& path) {
    if (path.empty()) return;
    out_.open(path, std::ios::app);
    if (!out_) throw std::invalid_argument("cannot open message log " + path);
    enabled_ = true;
}

std::string MessageLog::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Unsigned, so bytes from 0x80 up do not look like control characters and UTF-8 text passes
    // unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[5];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out;
}

void MessageLog::write(int session, const std::string& message, const Fields& fields) {
    // Read without the lock, as only the constructor sets it.
    if (!enabled_) return;
    std::string line = std::to_string(session) + "\t" + message;
    for (const auto& field : fields) line += "\t" + field.first + "=" + escape(field.second);
    line += "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    out_ << line;
    out_.flush();
}

}  // namespace testserver
