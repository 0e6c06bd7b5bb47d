// The result object's life: making, block allocation, rows, clearing.

#include "fe-spare-cache.h"
#include "libpq-int.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// Every block begins with a link to the next one; data follows it.
constexpr int kBlockSize = 65536;
constexpr int kBlockHeader = 8;
// Requests this large get a block of their own instead of wasting a standard one.
constexpr size_t kOwnBlockThreshold = 32768;

char* blockNext(char* block)
{
    char* next;
    std::memcpy(&next, block, sizeof next);
    return next;
}

void setBlockNext(char* block, char* next) { std::memcpy(block, &next, sizeof next); }

// A few standard blocks that PQclear gave back, for the next results to take. Small statements make
// and free several results each; returning their blocks to the system every time would have it
// shrink and grow the heap (and flush every thread's TLB) per statement.
SpareCache<char, 4> blockCache;

// Arrays this small stay with a spare result, so that the cache's memory stays small too.
constexpr int kSpareColumns = 16;
constexpr int kSpareRows = 128;

void destroyResult(pg_result* res)
{
    std::free(res->rows);
    delete[] res->columns;
    delete res;
}

// Results that PQclear emptied, for PQmakeEmptyPGresult to hand out again: a small statement makes
// and frees several, each with a column and a rows array.
SpareCache<pg_result, 8> resultCache;

void freeBlockList(char* block)
{
    while (block != NULL)
    {
        char* next = blockNext(block);
        std::free(block);
        block = next;
    }
}

void releaseStandardBlocks(char* block)
{
    while (block != NULL)
    {
        char* next = blockNext(block);
        if (!blockCache.give(block))
        {
            std::free(block);
        }
        block = next;
    }
}

// Frees the blocks in use; spare ones stay.
void freeBlocks(pg_result* res)
{
    releaseStandardBlocks(res->currentBlock);
    freeBlockList(res->ownBlocks);
    res->currentBlock = NULL;
    res->ownBlocks = NULL;
    res->blockOffset = 0;
    res->blockSpaceLeft = 0;
}

// Keeps the standard blocks for the next rows, so that a result fetched in
// chunks does not return its memory to the system and ask for it again.
void spareBlocks(pg_result* res)
{
    if (!kKeepSpares)
    {
        freeBlocks(res);
        return;
    }
    char* block = res->currentBlock;
    while (block != NULL)
    {
        char* next = blockNext(block);
        setBlockNext(block, res->spareBlocks);
        res->spareBlocks = block;
        block = next;
    }
    res->currentBlock = NULL;
    freeBlocks(res);
}

void* allocOwnBlock(pg_result* res, size_t nBytes)
{
    res->allocatedBytes += nBytes + kBlockHeader;
    char* block = static_cast<char*>(std::malloc(nBytes + kBlockHeader));
    if (block == NULL)
    {
        return NULL;
    }
    // The current block, if any, keeps serving small requests.
    setBlockNext(block, res->ownBlocks);
    res->ownBlocks = block;
    return block + kBlockHeader;
}

void* allocStandardBlock(pg_result* res, size_t nBytes)
{
    res->allocatedBytes += kBlockSize;
    char* block = res->spareBlocks;
    if (block != NULL)
    {
        res->spareBlocks = blockNext(block);
    }
    else if ((block = blockCache.take()) == NULL && (block = static_cast<char*>(std::malloc(kBlockSize))) == NULL)
    {
        return NULL;
    }
    setBlockNext(block, res->currentBlock);
    res->currentBlock = block;
    res->blockOffset = kBlockHeader + static_cast<int>(nBytes);
    res->blockSpaceLeft = kBlockSize - kBlockHeader - static_cast<int>(nBytes);
    return block + kBlockHeader;
}

void unlinkOutstanding(pg_result* res)
{
    if (res->outstandingOn != NULL)
    {
        res->outstandingOn->outstandingPart = NULL;
        res->outstandingOn = NULL;
    }
}

// A result whose blocks are freed goes to the cache as a new one, keeping only small arrays, whose
// old contents lie beyond the counts where nothing reads them; freed when the cache is full.
void recycleResult(pg_result* res)
{
    if (res->columnCapacity > kSpareColumns)
    {
        delete[] res->columns;
        res->columns = NULL;
        res->columnCapacity = 0;
    }
    if (res->rowCapacity > kSpareRows)
    {
        std::free(res->rows);
        res->rows = NULL;
        res->rowCapacity = 0;
    }
    ColumnDescription* columns = res->columns;
    const int columnCapacity = res->columnCapacity;
    CellValue** rows = res->rows;
    const int rowCapacity = res->rowCapacity;
    *res = pg_result();
    res->columns = columns;
    res->columnCapacity = columnCapacity;
    res->rows = rows;
    res->rowCapacity = rowCapacity;
    if (!resultCache.give(res))
    {
        destroyResult(res);
    }
}
} // namespace

pg_result* PQmakeEmptyPGresult(pg_conn* conn, ExecStatusType status)
{
    // Zero-filled by new rather than calloc: glibc's calloc bypasses its per-thread cache.
    pg_result* res = resultCache.take();
    if (res == NULL && (res = new (std::nothrow) pg_result()) == NULL)
    {
        return NULL;
    }
    res->resultStatus = status;
    res->kind = RESULT_KIND_ORDINARY;
    res->loadMessageType = LastMessage;
    if (conn != NULL)
    {
        res->noticeHooks = conn->noticeHooks;
        if (status > PGRES_PARTIAL_RESULT)
        {
            pqSetResultError(res, conn->errorMessage.data);
        }
    }
    return res;
}

void PQclear(pg_result* res)
{
    while (res != NULL)
    {
        pg_result* next = res->next;
        unlinkOutstanding(res);
        freeBlocks(res);
        releaseStandardBlocks(res->spareBlocks);
        recycleResult(res);
        res = next;
    }
}

void PQclearTuples(pg_result* res)
{
    if (res == NULL)
    {
        return;
    }
    spareBlocks(res);
    res->allocatedBytes = 0;
    res->rowCount = 0;
    // Nothing may point into the freed blocks: the names, the parameters and
    // the error texts lived there.
    for (int i = 0; i < res->columnCount && res->columns != NULL; ++i)
    {
        res->columns[i].name = NULL;
        res->columns[i].schemaName = NULL;
        res->columns[i].tableName = NULL;
    }
    res->parameters = NULL;
    res->parameterCount = 0;
    res->copyText = NULL;
    res->errorText = NULL;
    res->errorFields = NULL;
}

void* pqResultAlloc(pg_result* res, size_t nBytes, bool isBinary)
{
    if (res == NULL)
    {
        return NULL;
    }
    if (nBytes == 0)
    {
        return res->emptyText;
    }
    if (nBytes > static_cast<size_t>(INT32_MAX) - kBlockSize)
    {
        return NULL;
    }
    if (isBinary)
    {
        const int misalignment = res->blockOffset % 8;
        if (misalignment != 0)
        {
            res->blockOffset += 8 - misalignment;
            res->blockSpaceLeft -= 8 - misalignment;
        }
    }
    if (res->blockSpaceLeft > 0 && nBytes <= static_cast<size_t>(res->blockSpaceLeft))
    {
        char* space = res->currentBlock + res->blockOffset;
        res->blockOffset += static_cast<int>(nBytes);
        res->blockSpaceLeft -= static_cast<int>(nBytes);
        return space;
    }
    if (nBytes >= kOwnBlockThreshold)
    {
        return allocOwnBlock(res, nBytes);
    }
    return allocStandardBlock(res, nBytes);
}

char* pqResultStrdup(pg_result* res, const char* str)
{
    // An empty text (a command description's usual copy text) takes no memory block.
    if (res != NULL && str[0] == '\0')
    {
        return res->emptyText;
    }
    const size_t size = std::strlen(str) + 1;
    char* space = static_cast<char*>(pqResultAlloc(res, size, false));
    if (space != NULL)
    {
        std::memcpy(space, str, size);
    }
    return space;
}

int pqAddTuple(pg_result* res, CellValue* tup)
{
    if (res->rowCount >= res->rowCapacity)
    {
        if (res->rowCapacity > INT32_MAX / 2)
        {
            return 0;
        }
        const int newCapacity = res->rowCapacity == 0 ? 128 : res->rowCapacity * 2;
        void* grown = std::realloc(res->rows, static_cast<size_t>(newCapacity) * sizeof(CellValue*));
        if (grown == NULL)
        {
            return 0;
        }
        res->rows = static_cast<CellValue**>(grown);
        res->rowCapacity = newCapacity;
    }
    res->rows[res->rowCount++] = tup;
    return 1;
}

// Zero-filled; the result's array is reused when it is large enough, else freed.
bool pqAllocColumns(pg_result* res, int columnCount)
{
    if (columnCount > res->columnCapacity)
    {
        delete[] res->columns;
        res->columnCapacity = 0;
        // Exactly the columns: every access checks the column number.
        res->columns = new (std::nothrow) ColumnDescription[static_cast<size_t>(columnCount)];
        if (res->columns == NULL)
        {
            return false;
        }
        res->columnCapacity = columnCount;
    }
    std::fill_n(res->columns, columnCount, ColumnDescription());
    return true;
}

pg_result* pqCopyRowDescription(pg_conn* conn, const pg_result* source, ExecStatusType status)
{
    pg_result* res = PQmakeEmptyPGresult(conn, status);
    if (res == NULL || source->columnCount == 0)
    {
        return res;
    }
    if (!pqAllocColumns(res, source->columnCount))
    {
        PQclear(res);
        return NULL;
    }
    res->columnCount = source->columnCount;
    for (int i = 0; i < source->columnCount; ++i)
    {
        const ColumnDescription& from = source->columns[i];
        ColumnDescription& to = res->columns[i];
        to = from;
        char** texts[] = {&to.name, &to.schemaName, &to.tableName};
        for (char** text : texts)
        {
            if (*text != NULL && (*text = pqResultStrdup(res, *text)) == NULL)
            {
                PQclear(res);
                return NULL;
            }
        }
    }
    return res;
}
