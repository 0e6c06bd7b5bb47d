#ifndef KESTOVA_BULKLOAD_H
#define KESTOVA_BULKLOAD_H

#include "Bulkload/Message.h"

#include <string>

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

    // Expands the request's patterns in sorted order, checks that the output
    // files can be written and finds every input's size. The answer holds the
    // expanded names and their sizes only.
    static VerifyLoadFiles verifyFiles(const VerifyLoadFiles& request);
    // Appends one size per name of files; a FIFO gets the smallest int64.
    static void statFiles(VerifyLoadFiles& answer);
    // Checks that the file can be opened for writing, then empties and
    // removes it: the load's rows go into a fresh file.
    static void canCreate(const std::string& name);
};

} // namespace Protocol

#endif
