/*
 * Turns a load message type into its name for display, and gives the base class its destructor.
 */
#include "Bulkload/Message.h"

namespace Protocol
{
Message::~Message() = default;

std::string Message::strType(MessageType type)
{
    // Indexed by the enumerator's value, so the order must follow MessageType: 10 gives
    // "WriteFile", while 14 or -1 falls to the check below.
    static const char* const kNames[] = {"FirstMessage", "ErrorMsg",         "NoticeMsg",   "LoadStart",
                                         "EndofBatch",   "EndofLoad",        "LoadData",    "LoadDone",
                                         "NoData",       "InitiateStdinLoad", "WriteFile",  "LoadNewFile",
                                         "VerifyLoadFiles", "LastMessage"};
    const int index = static_cast<int>(type);
    if (index < 0 || index >= static_cast<int>(sizeof kNames / sizeof kNames[0]))
    {
        return "<Unknown>";
    }
    return kNames[index];
}

} // namespace Protocol
