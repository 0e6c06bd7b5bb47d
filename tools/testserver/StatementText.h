#pragma once

#include <string>
#include <vector>

namespace testserver {

// Splits a text at semicolons outside quotes, dollar quotes and comments; each statement is
// trimmed, and empty ones (nothing but comments and white space) are dropped.
std::vector<std::string> splitStatements(const std::string& text);

// The statements of a text (as splitStatements), each with the forms of the server's dialect
// that PostgreSQL cannot parse rewritten into PostgreSQL's: CURRENT_DATE(), CURRENT_TIME() and
// CURRENT_TIMESTAMP() lose their empty parentheses, USER() calls the function "user", and the
// ODBC interval names that TIMESTAMPADD and TIMESTAMPDIFF take (SQL_TSI_DAY ...) become text,
// and the server's type names PostgreSQL lacks become the types that stand for them ("long
// varchar" text, "long varbinary" the long_varbinary domain, "varbinary" bytea, each without a
// length; "binary(n)" loses its length).
std::vector<std::string> backendStatements(const std::string& text);

// Turns each '?' parameter marker outside quotes and comments into PostgreSQL's $1, $2 ...
// and reports how many there were.
std::string toPositionalMarkers(const std::string& statement, int& markerCount);

// The command name the client classifies a statement by: "SELECT" for everything that returns
// rows as a query, "COPY_LOCAL" for a COPY that reads client files, else the first keyword in
// upper case ("INSERT", "CREATE", ...).
std::string commandTagOf(const std::string& statement);

// Statements that change rows answer with a one-row count.
bool changesRows(const std::string& tag);

}  // namespace testserver
