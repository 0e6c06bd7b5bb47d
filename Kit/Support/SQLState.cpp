/*
 * Builds a state from narrow or wide text; a null pointer gives an empty one.
 */
#include "SQLState.h"

namespace Kit {

SQLState::SQLState(const char* text) : m_text(text ? std::string(text).substr(0, 5) : std::string())
{
}

SQLState::SQLState(const std::string& text) : m_text(text.substr(0, 5))
{
}

SQLState::SQLState(const WString& text) : SQLState(text.GetAsUTF8())
{
}

} // namespace Kit
