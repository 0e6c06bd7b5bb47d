#pragma once

#include <libpq-fe.h>

#include <cstdint>

#include "Measurement.h"

namespace bench {

// The floor the ODBC cases are measured against: the same work through PostgreSQL's own
// client library, straight to PostgreSQL, with nothing an ODBC layer would add.

// The fetch table in single-row mode, every value's bytes read once.
uint64_t LibpqFetch(PGconn* conn, Measurement& measurement);
// The benchmark's insert values, formatted as COPY text and sent through COPY FROM STDIN in one
// transaction into the emptied insert table: in one COPY when batchRows is 0, else in a COPY of
// batchRows rows at a time.
uint64_t LibpqCopyIn(PGconn* conn, uint64_t rows, uint64_t batchRows, Measurement& measurement);

}  // namespace bench
