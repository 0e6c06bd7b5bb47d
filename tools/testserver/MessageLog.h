#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace testserver {

// Appends one line per message received: session id, message name, then key=value fields,
// separated by tabs. Values are escaped so that a line never breaks: backslash, tab, newline,
// carriage return and other control bytes become \\, \t, \n, \r and \xNN.
class MessageLog {
public:
    explicit MessageLog(const std::string& path);  // empty path: logging is off

    using Fields = std::vector<std::pair<std::string, std::string>>;
    void write(int session, const std::string& message, const Fields& fields);

    static std::string escape(const std::string& text);

private:
    std::mutex mutex_;
    std::ofstream out_;
    bool enabled_ = false;
};

}  // namespace testserver
