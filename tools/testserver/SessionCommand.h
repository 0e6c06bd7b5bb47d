#pragma once

#include <optional>
#include <string>

namespace testserver {

// Session statements of the Kestova dialect that PostgreSQL does not know; the server runs them.
struct SessionCommand {
    enum class Kind { Autocommit, Locale, Fault } kind;
    std::string value;  // "on"/"off", the locale name, or the fault (SessionFault)
};

std::optional<SessionCommand> parseSessionCommand(const std::string& statement);

}  // namespace testserver
