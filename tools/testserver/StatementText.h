#pragma once

#include <string>
#include <vector>

namespace testserver {

// Splits a text at semicolons outside quotes, dollar quotes and comments; each statement is
// trimmed, and empty ones are dropped.
std::vector<std::string> splitStatements(const std::string& text);

// Turns each '?' parameter marker outside quotes and comments into PostgreSQL's $1, $2 ...
// and reports how many there were.
std::string toPositionalMarkers(const std::string& statement, int& markerCount);

// The command name the client classifies a statement by: "SELECT" for everything that returns
// rows as a query, "COPY_LOCAL" for a COPY that reads client files, else the first keyword in
// upper case ("INSERT", "CREATE", ...).
std::string commandTagOf(const std::string& statement);

// The statement with the server's type names that PostgreSQL lacks written as the types that
// stand for them here: "long varchar" as text, "long varbinary" as the long_varbinary domain,
// "varbinary" as bytea, each without the length PostgreSQL's types take none of ("binary(n)"
// loses its length only).
std::string withBackendTypeNames(const std::string& statement);

// Statements that change rows answer with a one-row count.
bool changesRows(const std::string& tag);

}  // namespace testserver
