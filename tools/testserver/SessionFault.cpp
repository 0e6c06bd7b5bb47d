#include "SessionFault.h"

#include "ProtocolLayout.h"

namespace testserver {

bool SessionFault::arm(const std::string& text) {
    if (text == "none") {
        armed_.reset();
        return true;
    }
    const size_t at = text.find(" at ");
    if (at == std::string::npos) return false;
    const std::string action = text.substr(0, at);
    const std::string point = text.substr(at + 4);
    Armed armed{};
    if (action == "kill") armed.action = Action::Kill;
    else if (action == "stop") armed.action = Action::Stop;
    else return false;
    if (point == "end of batch") armed.point = Point::EndOfBatch;
    else if (point == "end of load") armed.point = Point::EndOfLoad;
    else if (point == "commit") armed.point = Point::Commit;
    else if (point == "idle") armed.point = Point::Idle;
    else return false;
    armed_ = armed;
    return true;
}

void SessionFault::reach(Point point, ClientChannel& channel) {
    if (!armed_ || armed_->point != point) return;
    if (armed_->action == Action::Stop) {
        channel.send(ProtocolLayout::errorMessage(
            'E', errorFields("FATAL", "57P01", "terminating connection due to administrator command")));
        channel.flush();
    }
    channel.drop("session ended by an armed fault");
}

}  // namespace testserver
