#pragma once

#include <optional>
#include <string>
#include <vector>

#include "BackendSession.h"

namespace testserver {

// An INSERT whose rows the client may stream instead of executing it once per row:
//   INSERT INTO target [(column, ...)] VALUES (?, ...)
// with nothing but parameter markers as values.
struct BulkInsertStatement {
    std::string target;                // as written
    std::vector<std::string> columns;  // as written; empty when the INSERT names none
    size_t valueCount = 0;
};

// Nothing for an INSERT of another shape (expressions, several rows, SELECT, RETURNING ...).
std::optional<BulkInsertStatement> parseBulkInsert(const std::string& text);

// The COPY a describe offers the client for streaming the INSERT's rows, "" when the INSERT
// cannot be streamed. The backend supplies the column names an INSERT leaves out.
std::string streamingCommandFor(BackendSession& backend, const std::string& insertText);

// The type modifiers (a VARCHAR's length, a NUMERIC's precision) of the columns an INSERT of this
// shape fills, one per parameter, for the parameter description PostgreSQL gives without them.
// -1 where the parameter's type is not its column's, or for an INSERT of another shape.
std::vector<int32_t> parameterTypmodsFor(BackendSession& backend, const std::string& insertText,
                                         const std::vector<uint32_t>& paramTypes);

}  // namespace testserver
