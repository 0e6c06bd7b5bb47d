// Reading a data row into the current result.

#include "libpq-int.h"

#include <cstring>

namespace
{
// The partial row is dropped with the result; later rows of the command are
// skipped, since the current result is then an error.
int outOfMemory(pg_conn* conn, int msgEnd)
{
    pqClearAsyncResult(conn);
    printfPQExpBuffer(&conn->errorMessage, "out of memory for query result\n");
    pqSaveErrorResult(conn);
    // Skips the rest of the message. With the cursor at its end and 0 returned, the loop does not
    // replace this error with a length mismatch.
    conn->inputCursor = msgEnd;
    return 0;
}
} // namespace

// Needs a current result with its columns described. Returns 0 for an added row and also for an
// error already recorded here; -1 means a field did not fit, which the caller reports.
int getAnotherTuple(pg_conn* conn, int msgLength)
{
    pg_result* res = conn->result;
    const int columnCount = res->columnCount;
    // The length does not count the type byte, hence the 1: start 100 and length 30 give 131.
    const int msgEnd = conn->inputStart + 1 + msgLength;

    if (conn->currentRow == NULL)
    {
        const size_t size = static_cast<size_t>(columnCount) * sizeof(CellValue);
        conn->currentRow = static_cast<CellValue*>(pqResultAlloc(res, size, true));
        if (conn->currentRow == NULL)
        {
            return outOfMemory(conn, msgEnd);
        }
        // A NULL value in a cell means that no space has been allocated for it, which the loop
        // below relies on.
        std::memset(conn->currentRow, 0, size);
    }
    CellValue* row = conn->currentRow;

    int rowColumns;
    if (pqGetInt(&rowColumns, 2, conn))
    {
        return -1;
    }
    if (static_cast<int16_t>(rowColumns) != columnCount)
    {
        printfPQExpBuffer(&conn->errorMessage, "unexpected field count in \"D\" message\n");
        pqSaveErrorResult(conn);
        conn->inputCursor = msgEnd;
        return 0;
    }

    for (int i = 0; i < columnCount; ++i)
    {
        int length;
        if (pqGetInt(&length, 4, conn))
        {
            return -1;
        }
        // A null shares the result's empty text; only the length of -1 tells it from an empty
        // string, whose length is 0.
        if (length == -1)
        {
            row[i].length = -1;
            row[i].value = res->emptyText;
            continue;
        }
        if (length < 0)
        {
            length = 0;
        }
        // A length beyond the message is a protocol error, not a size to allocate.
        if (length > msgEnd - conn->inputCursor)
        {
            return -1;
        }
        if (row[i].value == NULL)
        {
            // One byte more for the terminator: length 5 allocates 6 bytes and value[5] becomes
            // zero.
            row[i].value = static_cast<char*>(pqResultAlloc(res, static_cast<size_t>(length) + 1,
                                                            res->columns[i].format != 0));
            if (row[i].value == NULL)
            {
                return outOfMemory(conn, msgEnd);
            }
        }
        row[i].length = length;
        if (pqGetnchar(row[i].value, static_cast<size_t>(length), conn))
        {
            return -1;
        }
        row[i].value[length] = '\0';
    }

    if (!pqAddTuple(res, row))
    {
        return outOfMemory(conn, msgEnd);
    }
    // Makes the next call allocate a new row instead of writing into this one.
    conn->currentRow = NULL;
    return 0;
}
