#ifndef KESTOVA_FUZZ_RESULTREADER_H
#define KESTOVA_FUZZ_RESULTREADER_H

#include "libpq-int.h"

namespace fuzz
{
// Reads every byte of a NUL-terminated text; NULL is skipped.
void ReadText(const char* text);

// Reads everything an application can read of a result through the public
// accessors, every byte of every text and cell included, so that the
// sanitizers see any result the parser left inconsistent.
void ReadWholeResult(const pg_result* res);

// Takes the connection's results and reads each one whole until none is left
// (at most 64, each of which consumed input).
void ReadRemainingResults(pg_conn* conn);

// A notice receiver that reads each notice whole.
void ReadNotice(void* arg, const pg_result* res);
} // namespace fuzz

#endif
