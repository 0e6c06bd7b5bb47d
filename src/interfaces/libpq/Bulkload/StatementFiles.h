#ifndef KESTOVA_STATEMENTFILES_H
#define KESTOVA_STATEMENTFILES_H

#include <string>
#include <vector>

namespace Protocol
{
// The client files that the text of a COPY LOCAL statement names as string
// literals: the inputs (file names or glob patterns) after FROM LOCAL, the
// file after EXCEPTIONS and the file after REJECTED DATA. The server may ask
// the client for these files only. Keywords are matched without case,
// comments and quoted identifiers are skipped; a literal form not decoded here
// (U&'...') names nothing.
class StatementFiles
{
public:
    explicit StatementFiles(const std::string& statement);

    bool namesInput(const std::string& name) const;
    bool namesExceptionsFile(const std::string& name) const;
    bool namesRejectedFile(const std::string& name) const;

    std::vector<std::string> inputs;
    std::vector<std::string> exceptionsFiles;
    std::vector<std::string> rejectedFiles;
};

} // namespace Protocol

#endif
