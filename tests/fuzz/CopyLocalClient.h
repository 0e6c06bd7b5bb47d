#ifndef KESTOVA_FUZZ_COPYLOCALCLIENT_H
#define KESTOVA_FUZZ_COPYLOCALCLIENT_H

#include "libpq-int.h"

namespace fuzz
{
// A COPY LOCAL of the client file "in.txt" (in the workspace) with
// "exceptions.txt" and "rejected.txt" as its output files, into a table
// fuzz (a int, b text).
extern const char kCopyFilesStatement[];
// The COPY through which the driver streams a batch insert into that table;
// it names no client files.
extern const char kCopyStreamStatement[];

// Writes the client file that the COPY LOCAL statement loads.
void PrepareCopyLocalFiles();

// Runs a whole load as the driver does: verify the files the server names,
// send each file it asks for (or, for a stream, a batch of rows), read what
// it writes back, and take the final result; a failure is reported to the
// server and the statement's remaining results are read.
void RunCopyLocal(pg_conn* conn, const char* statement);
} // namespace fuzz

#endif
