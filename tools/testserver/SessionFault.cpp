/*
 * Parses a test's fault text and strikes when the session arrives at the chosen point often
 * enough. arm stores at most one fault, replacing the previous one, and reach counts it down.
 */
#include "SessionFault.h"

#include "ProtocolLayout.h"

#include <cstdlib>

namespace testserver {

namespace {

// The point's name and its count ("copy data 1000"); false for an unknown name or a bad count.
bool parsePoint(const std::string& text, SessionFault::Point& point, unsigned long& count) {
    static const struct {
        const char* name;
        SessionFault::Point point;
    } points[] = {{"end of batch", SessionFault::Point::EndOfBatch},
                  {"end of load", SessionFault::Point::EndOfLoad},
                  {"commit", SessionFault::Point::Commit},
                  {"idle", SessionFault::Point::Idle},
                  {"copy data", SessionFault::Point::CopyData},
                  {"execute", SessionFault::Point::Execute}};
    for (const auto& candidate : points) {
        const std::string name = candidate.name;
        if (text.compare(0, name.size(), name) != 0) continue;
        const std::string rest = text.substr(name.size());
        count = 1;
        if (!rest.empty()) {
            char* end = nullptr;
            // A longer word such as "commits" must not pass as "commit", so only a blank may
            // follow the name. For "copy data 1000" the rest is " 1000" and the count 1000; zero
            // or trailing characters are refused.
            if (rest[0] != ' ') continue;
            count = std::strtoul(rest.c_str() + 1, &end, 10);
            if (*end != '\0' || count == 0) return false;
        }
        point = candidate.point;
        return true;
    }
    return false;
}

}  // namespace

bool SessionFault::arm(const std::string& text) {
    if (text == "none") {
        armed_.reset();
        return true;
    }
    const size_t at = text.find(" at ");
    if (at == std::string::npos) return false;
    const std::string action = text.substr(0, at);
    // Filled in locally and stored only after everything has parsed, which leaves the earlier
    // fault untouched on failure.
    Armed armed{};
    if (action == "kill") armed.action = Action::Kill;
    else if (action == "stop") armed.action = Action::Stop;
    else return false;
    if (!parsePoint(text.substr(at + 4), armed.point, armed.remaining)) return false;
    armed_ = armed;
    return true;
}

void SessionFault::reach(Point point, ClientChannel& channel) {
    // The count drops only on arrivals at the armed point, since the tests before it
    // short-circuit. A count of 3 goes to 2, 1, then 0, and the third arrival strikes.
    if (!armed_ || armed_->point != point || --armed_->remaining > 0) return;
    if (armed_->action == Action::Stop) {
        channel.send(ProtocolLayout::errorMessage(
            'E', errorFields("FATAL", "57P01", "terminating connection due to administrator command")));
        // The message must go out before drop ends the connection.
        channel.flush();
    }
    channel.drop("session ended by an armed fault");
}

}  // namespace testserver
