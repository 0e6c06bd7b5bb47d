#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testserver {

// A COPY that loads client files:
//   COPY target FROM LOCAL 'file' [, 'file' ...] [DELIMITER 'c'] [EXCEPTIONS 'file'] [REJECTED DATA 'file']
// where target is a table with an optional column list, and a file may be a glob pattern;
// or one that loads the rows a client streams in the native binary format:
//   COPY target FROM LOCAL STDIN NATIVE [AUTO | DIRECT] [NO COMMIT]
// The options may come in any order.
struct CopyLocalStatement {
    std::string target;
    std::vector<std::string> files;  // empty for COPY ... FROM LOCAL STDIN
    bool native = false;
    std::string delimiter = ",";
    std::string exceptionsFile;
    std::string rejectedFile;

    // The PostgreSQL statement that loads one batch of rows from the client's data: CSV from
    // files, PostgreSQL's text format for native rows.
    std::string backendCopy() const;
};

// Throws std::invalid_argument with a readable reason for a text of another shape.
CopyLocalStatement parseCopyLocal(const std::string& statement);

}  // namespace testserver
