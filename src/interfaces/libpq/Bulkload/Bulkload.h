#ifndef KESTOVA_BULKLOAD_H
#define KESTOVA_BULKLOAD_H

#include "Bulkload/Message.h"

#include <string>
#include <vector>

namespace Protocol
{
// The client's checks of the files named in the server's VerifyLoadFiles
// request, before any data moves. Names are used as given: relative to the
// current directory, without tilde or brace expansion. Every failure throws
// ClientException naming the file.
class Bulkload
{
public:
    Bulkload() = delete;

    // Expands the request's patterns in sorted order, finds every input's size
    // and checks that no output file is one of the inputs. Nothing is opened
    // or changed: the output files are opened when the load starts. The
    // answer holds the expanded names and their sizes only.
    static VerifyLoadFiles verifyFiles(const VerifyLoadFiles& request);
    // Appends one size per name of files; a FIFO gets the smallest int64.
    static void statFiles(VerifyLoadFiles& answer);
    // The exceptions and rejected-data files are one file under two names: both would be emptied
    // and written in turn.
    [[noreturn]] static void refuseSameOutputFile(const std::string& exceptionsFile, const std::string& rejectedFile);
    // Refuses an output file (role: "exceptions" or "rejected-data") that is
    // the same file as one of the inputs, under any name or link: the load
    // would empty its own input. An empty name passes.
    static void checkOutputFile(const std::string& role, const std::string& name,
                                const std::vector<std::string>& inputs);
};

} // namespace Protocol

#endif
