/*
 * Recognises the three SET statements that the server runs itself and extracts their value. The
 * patterns match the whole statement, in any letter case and with an optional semicolon; anything
 * else, including a locale or fault that is not a quoted literal, gives nullopt.
 */
#include "SessionCommand.h"

#include <regex>

namespace testserver {
namespace {

// The text of a '...' or E'...' literal: doubled quotes, and in the E form backslash escapes.
std::optional<std::string> literalValue(const std::string& literal) {
    bool escaped = !literal.empty() && (literal[0] == 'E' || literal[0] == 'e');
    size_t start = escaped ? 1 : 0;
    if (literal.size() < start + 2 || literal[start] != '\'' || literal.back() != '\'') return std::nullopt;
    std::string value;
    for (size_t i = start + 1; i + 1 < literal.size(); ++i) {
        char c = literal[i];
        // Drops the quote or backslash and keeps the character after it: 'it''s' becomes it's. The
        // bound stops the closing quote from being taken as that character.
        if ((c == '\'' || (escaped && c == '\\')) && i + 2 < literal.size()) value.push_back(literal[++i]);
        else value.push_back(c);
    }
    return value;
}

}  // namespace

std::optional<SessionCommand> parseSessionCommand(const std::string& statement) {
    // Static, so each pattern is compiled only once.
    static const std::regex autocommit(R"(^\s*set\s+session\s+autocommit\s+to\s+(on|off)\s*;?\s*$)", std::regex::icase);
    static const std::regex locale(R"(^\s*set\s+locale\s+to\s+(\S.*?)\s*;?\s*$)", std::regex::icase);
    static const std::regex fault(R"(^\s*set\s+session\s+fault\s+to\s+(\S.*?)\s*;?\s*$)", std::regex::icase);
    std::smatch match;
    if (std::regex_match(statement, match, autocommit)) {
        std::string value = match[1].str();
        // Makes "ON" and "on" equal for callers; the unsigned cast is needed because tolower is
        // undefined for negative values.
        for (auto& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return SessionCommand{SessionCommand::Kind::Autocommit, value};
    }
    if (std::regex_match(statement, match, locale)) {
        auto value = literalValue(match[1].str());
        if (value) return SessionCommand{SessionCommand::Kind::Locale, *value};
    }
    if (std::regex_match(statement, match, fault)) {
        auto value = literalValue(match[1].str());
        if (value) return SessionCommand{SessionCommand::Kind::Fault, *value};
    }
    return std::nullopt;
}

}  // namespace testserver
