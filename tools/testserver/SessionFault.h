#pragma once

#include <optional>
#include <string>

#include "ClientChannel.h"

namespace testserver {

// A fault a test arms on its own session with "set session fault to '<action> at <point>'": when
// the session reaches the point, it is killed (the connection dropped, nothing answered) or
// stopped (a FATAL administrator shutdown, as a server restart sends, then the connection closed).
// Either way the backend session goes with it, so its open transaction is rolled back.
// Points: "end of batch" (the client's end of a COPY LOCAL batch), "end of load" (the client's end
// of a COPY LOCAL stream), "commit" (a COMMIT statement), "idle" (the session has answered
// everything, ready-for-query included, and waits for the client), "copy data" (a copy-data
// message of a COPY LOCAL, such as one row of a batch insert), "execute" (an extended-query
// Execute). A count after the point, as in "kill at copy data 1000", waits for that many arrivals
// at it; without one the first arrival ends the session. 'none' disarms.
class SessionFault {
public:
    enum class Point { EndOfBatch, EndOfLoad, Commit, Idle, CopyData, Execute };

    // False for a text that names no fault; the armed fault stays as it was.
    bool arm(const std::string& text);
    // Ends the session by throwing SessionEnded when the armed fault is at this point and its
    // count is reached.
    void reach(Point point, ClientChannel& channel);

private:
    enum class Action { Kill, Stop };
    struct Armed {
        Action action;
        Point point;
        // Arrivals at the point still to come before the fault strikes, this one included.
        unsigned long remaining;
    };

    std::optional<Armed> armed_;
};

}  // namespace testserver
