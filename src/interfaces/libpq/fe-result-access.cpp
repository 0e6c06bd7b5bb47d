// Reading a result: status names and the accessors with their index checks.

#include "libpq-int.h"

namespace
{
// Reads a result's status, counts, column and parameter descriptions, cells and the command
// descriptions chained behind it. Most accessors go through small lookup helpers that turn a null
// result or a bad index into a null pointer, which the accessor replaces with a neutral value. A
// bad column, row or parameter index also raises a notice through the result's own hooks, while a
// bad command description index is silent. Texts are handed out as the stored pointers, not as
// copies, so they depend on the result staying alive.
const char* const pgresStatus[] = {
    "PGRES_EMPTY_QUERY",    "PGRES_COMMAND_OK",     "PGRES_TUPLES_OK",   "PGRES_COPY_OUT",
    "PGRES_COPY_IN",        "PGRES_COPY_MESSAGE",   "PGRES_PARTIAL_RESULT", "PGRES_FINAL_RESULT",
    "PGRES_BAD_RESPONSE",   "PGRES_NONFATAL_ERROR", "PGRES_FATAL_ERROR",
};

// The caller must pass a non-null result, since its counts and hooks are read. With three columns,
// index 3 fails and the notice gives the range 0..2.
bool check_field_number(const pg_result* res, int column)
{
    if (column < 0 || column >= res->columnCount)
    {
        pqInternalNotice(&res->noticeHooks, "column number %d is out of range 0..%d", column, res->columnCount - 1);
        return false;
    }
    return true;
}

bool check_tuple_field_number(const pg_result* res, int row, int column)
{
    // The row is tested first, so when both indexes are bad only the row is reported.
    if (row < 0 || row >= res->rowCount)
    {
        pqInternalNotice(&res->noticeHooks, "row number %d is out of range 0..%d", row, res->rowCount - 1);
        return false;
    }
    return check_field_number(res, column);
}

bool check_param_number(const pg_result* res, int param)
{
    if (param < 0 || param >= res->parameterCount)
    {
        pqInternalNotice(&res->noticeHooks, "parameter number %d is out of range 0..%d", param,
                         res->parameterCount - 1);
        return false;
    }
    return true;
}

const ColumnDescription* column(const pg_result* res, int index)
{
    // The null test has to come first, because the index check dereferences res.
    return (res != NULL && check_field_number(res, index)) ? &res->columns[index] : NULL;
}

const CellValue* cell(const pg_result* res, int row, int index)
{
    return (res != NULL && check_tuple_field_number(res, row, index)) ? &res->rows[row][index] : NULL;
}

const ParameterDescription* parameter(const pg_result* res, int index)
{
    return (res != NULL && check_param_number(res, index)) ? &res->parameters[index] : NULL;
}

const pg_result* description(const pg_result* res, int n)
{
    // Descriptions are numbered from 0, starting at res->next and not at res itself. With two of
    // them, n = 1 takes one step and n = 2 runs off the chain to NULL.
    const pg_result* desc = res != NULL ? res->next : NULL;
    for (int i = 0; i < n && desc != NULL; ++i)
    {
        desc = desc->next;
    }
    // A negative n skips the loop and leaves desc at the first description, so it is turned down
    // here.
    return n >= 0 ? desc : NULL;
}
} // namespace

const char* PQresStatus(ExecStatusType status)
{
    const int index = static_cast<int>(status);
    // The bound comes from the table itself, but the position of a name must equal its enum value,
    // so both have to change together.
    if (index < 0 || index >= static_cast<int>(sizeof pgresStatus / sizeof pgresStatus[0]))
    {
        return "invalid ExecStatusType code";
    }
    return pgresStatus[index];
}

// A null result reads as a fatal error, so a caller can test the status without a null check of
// its own.
ExecStatusType PQresultStatus(const pg_result* res) { return res != NULL ? res->resultStatus : PGRES_FATAL_ERROR; }
int PQntuples(const pg_result* res) { return res != NULL ? res->rowCount : 0; }
int PQnfields(const pg_result* res) { return res != NULL ? res->columnCount : 0; }
int PQnparams(const pg_result* res) { return res != NULL ? res->parameterCount : 0; }
int PQmsglength(const pg_result* res) { return res != NULL ? res->loadMessageLength : 0; }
const char* PQcmdStatus(const pg_result* res) { return res != NULL ? res->commandTag : NULL; }

const char* PQfname(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->name : NULL;
}

const char* PQfschemaName(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->schemaName : NULL;
}

const char* PQftableName(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->tableName : NULL;
}

uint64_t PQftable(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->tableOid : 0;
}

int PQftablecol(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->columnNumber : 0;
}

uint64_t PQftype(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->typeOid : 0;
}

int PQfsize(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->typeLength : 0;
}

int PQfmod(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->typeModifier : 0;
}

int PQfnullable(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    // An unknown column counts as nullable, the cautious answer; PQfinfo falls back to the same 1.
    return col != NULL ? col->nullable : 1;
}

int PQfidentity(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    return col != NULL ? col->identity : 0;
}

pg_column_info PQfinfo(const pg_result* res, int index)
{
    const ColumnDescription* col = column(res, index);
    if (col == NULL)
    {
        return {NULL, NULL, NULL, 0, 0, 0, 0, 1, 0};
    }
    // The values are positional, so their order has to match that of the fallback above and of
    // pg_column_info.
    return {col->name,       col->schemaName,   col->tableName, col->tableOid, col->columnNumber,
            col->typeOid,    col->typeModifier, col->nullable,  col->identity};
}

char* PQgetvalue(const pg_result* res, int row, int index)
{
    const CellValue* value = cell(res, row, index);
    return value != NULL ? value->value : NULL;
}

int PQgetlength(const pg_result* res, int row, int index)
{
    const CellValue* value = cell(res, row, index);
    // A length of -1 marks an SQL null. It is reported as 0, just like an empty text, so
    // PQgetisnull is needed to tell the two apart.
    return (value != NULL && value->length != -1) ? value->length : 0;
}

int PQgetisnull(const pg_result* res, int row, int index)
{
    const CellValue* value = cell(res, row, index);
    return (value == NULL || value->length == -1) ? 1 : 0;
}

// Fetches text, length and null state with one index check instead of three. The length pointer is
// written on both paths and must not be null.
const char* PQgetcell(const pg_result* res, int row, int index, int* length)
{
    const CellValue* value = cell(res, row, index);
    if (value == NULL || value->length == -1)
    {
        *length = 0;
        return NULL;
    }
    *length = value->length;
    return value->value;
}

uint64_t PQparamtype(const pg_result* res, int index)
{
    const ParameterDescription* param = parameter(res, index);
    return param != NULL ? param->typeOid : 0;
}

int PQparamtypmod(const pg_result* res, int index)
{
    const ParameterDescription* param = parameter(res, index);
    // The fallback is -1 here, whereas PQfmod returns 0 for a bad column.
    return param != NULL ? param->typeModifier : -1;
}

int PQparamnotnull(const pg_result* res, int index)
{
    const ParameterDescription* param = parameter(res, index);
    return param != NULL ? param->notNull : 0;
}

int PQnCmdDesc(const pg_result* res)
{
    int count = 0;
    // Counting starts behind res, so a count of 3 means that 0 to 2 are valid for PQcmdDescCommand
    // and PQcmdDescCopyStr.
    for (const pg_result* desc = res != NULL ? res->next : NULL; desc != NULL; desc = desc->next)
    {
        ++count;
    }
    return count;
}

const char* PQcmdDescCommand(const pg_result* res, int n)
{
    const pg_result* desc = description(res, n);
    return desc != NULL ? desc->commandTag : NULL;
}

const char* PQcmdDescCopyStr(const pg_result* res, int n)
{
    const pg_result* desc = description(res, n);
    return desc != NULL ? desc->copyText : NULL;
}
