/*
 * Walks a result through its accessors and folds what it reads into one volatile sum, which is
 * never checked: only the reading matters. The loop over remaining results and the notice receiver
 * both go through the same whole-result walk, which takes status and error texts first, then
 * columns, rows, parameters and command descriptions.
 */
#include "ResultReader.h"

#include <cstring>

namespace fuzz
{
namespace
{
// Bytes folded into a sum the optimiser must keep.
volatile unsigned g_sink;

void readBytes(const char* bytes, int length)
{
    unsigned sum = 0;
    for (int i = 0; i < length; ++i)
        sum += static_cast<unsigned char>(bytes[i]);
    g_sink = g_sink + sum;
}

void readColumns(const pg_result* res)
{
    for (int column = 0; column < PQnfields(res); ++column)
    {
        ReadText(PQfname(res, column));
        ReadText(PQfschemaName(res, column));
        ReadText(PQftableName(res, column));
        g_sink = g_sink + static_cast<unsigned>(PQftype(res, column) + PQfsize(res, column) + PQfmod(res, column) +
                                                PQfnullable(res, column) + PQfidentity(res, column));
    }
}

void readRows(const pg_result* res)
{
    for (int row = 0; row < PQntuples(res); ++row)
    {
        for (int column = 0; column < PQnfields(res); ++column)
        {
            const char* value = PQgetvalue(res, row, column);
            // The cell is read twice: by its stated length, which may span NUL bytes, then up to
            // its terminator. For a 4-byte cell of a, b, NUL, c the first pass reads 4 bytes and
            // strlen stops at 2.
            readBytes(value, PQgetlength(res, row, column));
            ReadText(value);
            g_sink = g_sink + static_cast<unsigned>(PQgetisnull(res, row, column));
        }
    }
}
} // namespace

void ReadText(const char* text)
{
    if (text)
        g_sink = g_sink + static_cast<unsigned>(std::strlen(text));
}

void ReadWholeResult(const pg_result* res)
{
    ReadText(PQresStatus(PQresultStatus(res)));
    ReadText(PQresultErrorMessage(res));
    for (const char* code = "SCVMDHPWFLRX"; *code; ++code)
        ReadText(PQresultErrorField(res, *code));
    ReadText(PQcmdStatus(res));
    g_sink = g_sink + static_cast<unsigned>(PQmsglength(res));
    readColumns(res);
    readRows(res);
    for (int param = 0; param < PQnparams(res); ++param)
        g_sink = g_sink + static_cast<unsigned>(PQparamtype(res, param) + PQparamtypmod(res, param) +
                                                PQparamnotnull(res, param));
    // A null result goes through the accessors above but not the command descriptions.
    if (!res)
        return;
    for (int n = 0; n < PQnCmdDesc(res); ++n)
    {
        ReadText(PQcmdDescCommand(res, n));
        ReadText(PQcmdDescCopyStr(res, n));
    }
}

void ReadRemainingResults(pg_conn* conn)
{
    // Each result taken is owned here and cleared; any past the 64th stay unread.
    for (int i = 0; i < 64; ++i)
    {
        pg_result* res = PQgetResult(conn);
        if (!res)
            return;
        ReadWholeResult(res);
        PQclear(res);
    }
}

// The result still belongs to the library, so unlike the loop above this must not clear it.
void ReadNotice(void* /*arg*/, const pg_result* res) { ReadWholeResult(res); }
} // namespace fuzz
