#include "SessionClient.h"

#include "CopyLocalClient.h"
#include "ResultReader.h"

namespace fuzz
{
const char kSessionQuery[] = "select a, b from fuzz order by a";

namespace
{
// Bounds the calls per input; each call consumes input or ends the session.
const int kMaxSteps = 64;
// The driver's row limit; the buffer-limited mode ignores it.
const uint64_t kDriverRowLimit = 300;

// Reads a command's results as the driver does: a part is emptied and lent
// back for the next one, then each further result of the command follows.
void followResults(pg_conn* conn, pg_result* res, uint64_t rowLimit)
{
    for (int step = 0; res && step < kMaxSteps; ++step)
    {
        ReadWholeResult(res);
        if (PQresultStatus(res) == PGRES_PARTIAL_RESULT)
        {
            PQclearTuples(res);
            pg_result* next = PQexecLargeFirst(conn, nullptr, res, rowLimit);
            if (!next)
                break;  // not taken back: still ours
            res = next;
            continue;
        }
        pg_result* previous = res;
        res = PQgetNextResult(conn, previous);
        if (previous != res)
            PQclear(previous);
    }
    PQclear(res);
}

void runQuery(pg_conn* conn, const char* query, uint64_t rowLimit)
{
    followResults(conn, PQexecLargeFirst(conn, query, nullptr, rowLimit), rowLimit);
}

void readAndClear(pg_result* res)
{
    ReadWholeResult(res);
    PQclear(res);
}

void readUnasked(pg_conn* conn)
{
    PQconsumeInput(conn);
    PQisBusy(conn);
    ReadRemainingResults(conn);
    PQtransactionStatus(conn);
}

void runPrepared(pg_conn* conn)
{
    const uint64_t types[1] = {6};
    readAndClear(PQparse(conn, "select a, b from fuzz where a = ?"));
    readAndClear(PQprepare(conn, "fuzz_plan", "select a, b from fuzz where a = $1", 1, types));
    readAndClear(PQdescribePrepared(conn, "fuzz_plan"));
    const char* const values[1] = {"1"};
    const int lengths[1] = {1};
    followResults(conn,
                  PQexecPreparedLargeWithTypesFirst(conn, "fuzz_plan", 1, types, values, lengths, nullptr, nullptr,
                                                    nullptr, 0, nullptr, kDriverRowLimit),
                  kDriverRowLimit);
}
} // namespace

void RunSessionPath(pg_conn* conn, uint8_t choice)
{
    switch ((choice & 7) % SessionPathCount)
    {
    case Idle:
        readUnasked(conn);
        runQuery(conn, kSessionQuery, kDriverRowLimit);
        break;
    case Exec:
        readAndClear(PQexec(conn, "select 1; select a, b from fuzz"));
        readAndClear(PQexec(conn, "commit"));
        break;
    case DriverQuery:
        runQuery(conn, kSessionQuery, kDriverRowLimit);
        break;
    case RowLimited:
        conn->clientType = CLIENT_TYPE_ROW_LIMITED;
        runQuery(conn, kSessionQuery, 1 + ((choice >> 4) & 3));
        break;
    case Prepared:
        runPrepared(conn);
        break;
    case CopyFiles:
        RunCopyLocal(conn, kCopyFilesStatement);
        break;
    case CopyStream:
        RunCopyLocal(conn, kCopyStreamStatement);
        break;
    }
    runQuery(conn, kSessionQuery, kDriverRowLimit);
}
} // namespace fuzz
