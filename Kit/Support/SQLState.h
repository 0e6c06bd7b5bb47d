#pragma once

#include "WString.h"

#include <string>

namespace Kit {

// A five-character SQLSTATE given as text (a server's state, or one the ODBC standard names).
// Longer texts keep their first five characters.
class SQLState {
public:
    SQLState(const char* text);
    SQLState(const std::string& text);
    SQLState(const WString& text);

    const std::string& GetText() const { return m_text; }
    bool operator==(const SQLState& other) const { return m_text == other.m_text; }

private:
    std::string m_text;
};

} // namespace Kit
