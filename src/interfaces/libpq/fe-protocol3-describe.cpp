// Row descriptions, parameter descriptions, copy-in starts and the type-OID
// tables of newer protocol versions.

#include "libpq-int.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Turns column, parameter and copy-start messages into the fields of a pg_result.
// getRowDescriptions, getParamDescriptions and getCopyStart read a count, make room in the result,
// read the entries in wire order and hand the result to the connection last. Newer protocol
// versions put a table of type OIDs ahead of the entries: getTypeOidArray loads it, getTypeBaseOid
// resolves entries against it, and the caller frees it, on success or through failDescription. The
// readers return 0, or -1 on failure, which the message loop reports as a length mismatch.
constexpr uint32_t kProtocol30 = 0x30000;
constexpr uint32_t kProtocol31 = 0x30001;
constexpr uint32_t kProtocol33 = 0x30003;

// Strictly above 3.3: 0x30003 has no table on the wire, 0x30004 has one.
bool hasTypeOidTables(const pg_conn* conn) { return conn->protocolVersion > kProtocol33; }

// Narrows to a signed 16-bit value, so the bytes FF FF come out as -1 and callers can reject
// negative counts. On failure *out is left untouched.
int getInt16(int* out, pg_conn* conn)
{
    int value;
    if (pqGetInt(&value, 2, conn))
    {
        return -1;
    }
    *out = static_cast<int16_t>(value);
    return 0;
}

// A copy in the result of the next text of the message; false when it does not fit or memory is short.
bool keepText(char** out, pg_result* res, pg_conn* conn)
{
    const char* text;
    if (pqGetsInPlace(&text, conn))
    {
        return false;
    }
    *out = pqResultStrdup(res, text);
    return *out != NULL;
}

// Reads the type OID of a column or parameter: a table index or the OID itself.
int getTypeOid(uint64_t* oid, const uint32_t* table, int count, pg_conn* conn)
{
    if (hasTypeOidTables(conn))
    {
        return getTypeBaseOid(table, count, oid, conn);
    }
    int value;
    if (pqGetInt(&value, 4, conn))
    {
        return -1;
    }
    *oid = static_cast<uint64_t>(static_cast<int64_t>(value));
    return 0;
}

int getColumnEntry30(ColumnDescription* col, pg_result* res, pg_conn* conn)
{
    int tableOid;
    int columnNumber;
    int typeOid;
    int typeLength;
    int typeModifier;
    int format;
    // The || chain stops at the first read that fails and runs left to right, so its order is the
    // wire order; swapping two reads would shift the fields after them.
    if (!keepText(&col->name, res, conn) || pqGetInt(&tableOid, 4, conn) || getInt16(&columnNumber, conn) ||
        pqGetInt(&typeOid, 4, conn) || getInt16(&typeLength, conn) || pqGetInt(&typeModifier, 4, conn) ||
        getInt16(&format, conn))
    {
        return -1;
    }
    col->tableOid = static_cast<uint32_t>(tableOid);
    col->columnNumber = columnNumber;
    col->typeOid = static_cast<uint64_t>(static_cast<int64_t>(typeOid));
    col->typeLength = typeLength;
    col->typeModifier = typeModifier;
    col->format = format;
    return 0;
}

// Above 3.0 the table OID takes eight bytes instead of four, and table names, nullability and,
// later, identity join the entry.
int getColumnEntry(ColumnDescription* col, pg_result* res, pg_conn* conn, const uint32_t* table, int count)
{
    if (conn->protocolVersion <= kProtocol30)
    {
        return getColumnEntry30(col, res, conn);
    }
    if (!keepText(&col->name, res, conn) || pqGetInt64(&col->tableOid, conn))
    {
        return -1;
    }
    // Table OID 0 means that no schema and table names follow, so reading them anyway would
    // swallow the column number and what comes after it.
    if (col->tableOid != 0 && (!keepText(&col->schemaName, res, conn) || !keepText(&col->tableName, res, conn)))
    {
        return -1;
    }
    int nullable;
    // Versions up to 3.1 do not send this field; the 0 then makes col->identity false.
    int identity = 0;
    if (getInt16(&col->columnNumber, conn) || getTypeOid(&col->typeOid, table, count, conn) ||
        getInt16(&col->typeLength, conn) || getInt16(&nullable, conn) ||
        (conn->protocolVersion > kProtocol31 && getInt16(&identity, conn)) || pqGetInt(&col->typeModifier, 4, conn) ||
        getInt16(&col->format, conn))
    {
        return -1;
    }
    col->nullable = nullable != 0;
    col->identity = identity != 0;
    return 0;
}

// Up to 3.1 only the type is on the wire; typeModifier and notNull keep the zeros that
// getParamDescriptions put there.
int getParameterEntry(ParameterDescription* param, pg_conn* conn, const uint32_t* table, int count)
{
    if (getTypeOid(&param->typeOid, table, count, conn))
    {
        return -1;
    }
    if (conn->protocolVersion > kProtocol31)
    {
        int notNull;
        if (pqGetInt(&param->typeModifier, 4, conn) || getInt16(&notNull, conn))
        {
            return -1;
        }
        param->notNull = notNull == 1;
    }
    return 0;
}

// The result a row description fills: a describe's own result when it has one.
pg_result* rowDescriptionTarget(pg_conn* conn)
{
    if (conn->queryClass != 3)
    {
        return PQmakeEmptyPGresult(conn, PGRES_TUPLES_OK);
    }
    // A describe may already hold the result with its parameters; the columns are added to that
    // one. A mere command description does not count and gets a new result.
    if (conn->result != NULL && conn->result->kind != RESULT_KIND_DESCRIPTION)
    {
        return conn->result;
    }
    return PQmakeEmptyPGresult(conn, PGRES_COMMAND_OK);
}

// Common failure exit, which always returns -1. The table may be NULL, since free accepts that.
int failDescription(pg_conn* conn, pg_result* res, uint32_t* table)
{
    cleanTypeOidArray(table);
    // A describe's own result still belongs to the connection, so clearing it here would leave
    // conn->result dangling.
    if (res != conn->result)
    {
        PQclear(res);
    }
    return -1;
}
} // namespace

// On success the caller owns *table and releases it with cleanTypeOidArray. On failure, and when
// there is no table, *table stays NULL and *count 0, so cleaning up is right in either case.
int getTypeOidArray(uint32_t** table, int* count, pg_conn* conn, int columnCount)
{
    *table = NULL;
    *count = 0;
    if (!hasTypeOidTables(conn))
    {
        return 0;
    }
    int entries;
    if (pqGetInt(&entries, 4, conn))
    {
        return -1;
    }
    // More entries than columns is malformed. The bound also limits the allocation: counts come
    // from getInt16, so at most 32767 entries of 4 bytes, 131068 bytes.
    if (entries < 0 || entries > columnCount)
    {
        return -1;
    }
    if (entries == 0)
    {
        return 0;
    }
    uint32_t* oids = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(entries) * sizeof(uint32_t)));
    if (oids == NULL)
    {
        return -1;
    }
    for (int i = 0; i < entries; ++i)
    {
        int oid;
        const char* typeName; // not kept
        // The name has to be read although it is dropped, because the next OID starts right after
        // it.
        if (pqGetInt(&oid, 4, conn) || pqGetsInPlace(&typeName, conn))
        {
            std::free(oids);
            return -1;
        }
        oids[i] = static_cast<uint32_t>(oid);
    }
    *table = oids;
    *count = entries;
    return 0;
}

// A flag byte comes first: zero means the four bytes after it are the OID itself, anything else
// that they are an index into the table.
int getTypeBaseOid(const uint32_t* table, int count, uint64_t* oid, pg_conn* conn)
{
    char fromTable;
    int value;
    if (pqGetc(&fromTable, conn) || pqGetInt(&value, 4, conn))
    {
        return -1;
    }
    if (fromTable != 0)
    {
        // With count 3 the indexes 0 to 2 pass and 3 fails. The check for a negative value must
        // stay, as the index is signed.
        if (table == NULL || value < 0 || value >= count)
        {
            return -1;
        }
        value = static_cast<int>(table[value]);
    }
    *oid = static_cast<uint64_t>(static_cast<int64_t>(value));
    return 0;
}

void cleanTypeOidArray(uint32_t* table) { std::free(table); }

int getRowDescriptions(pg_conn* conn)
{
    pg_result* res = rowDescriptionTarget(conn);
    if (res == NULL)
    {
        return -1;
    }
    uint32_t* table = NULL;
    int tableCount = 0;
    int columnCount;
    if (getInt16(&columnCount, conn) || columnCount < 0)
    {
        return failDescription(conn, res, table);
    }
    // With no columns the message is taken to end after the count, so not even a type table is
    // read.
    if (columnCount > 0)
    {
        if (getTypeOidArray(&table, &tableCount, conn, columnCount) || !pqAllocColumns(res, columnCount))
        {
            return failDescription(conn, res, table);
        }
    }
    res->columnCount = columnCount;
    for (int i = 0; i < columnCount; ++i)
    {
        if (getColumnEntry(&res->columns[i], res, conn, table, tableCount))
        {
            return failDescription(conn, res, table);
        }
    }
    cleanTypeOidArray(table);
    pqAssignConnResult(conn, res);
    return 0;
}

int getParamDescriptions(pg_conn* conn)
{
    pg_result* res = PQmakeEmptyPGresult(conn, PGRES_COMMAND_OK);
    if (res == NULL)
    {
        return -1;
    }
    uint32_t* table = NULL;
    int tableCount = 0;
    int paramCount;
    if (getInt16(&paramCount, conn) || paramCount < 0)
    {
        return failDescription(conn, res, table);
    }
    if (paramCount > 0)
    {
        const size_t size = static_cast<size_t>(paramCount) * sizeof(ParameterDescription);
        res->parameters = static_cast<ParameterDescription*>(pqResultAlloc(res, size, true));
        // If only the allocation failed, the table has been loaded by now, and failDescription
        // frees it.
        if (getTypeOidArray(&table, &tableCount, conn, paramCount) || res->parameters == NULL)
        {
            return failDescription(conn, res, table);
        }
        std::memset(res->parameters, 0, size);
        res->parameterCount = paramCount;
    }
    for (int i = 0; i < paramCount; ++i)
    {
        if (getParameterEntry(&res->parameters[i], conn, table, tableCount))
        {
            return failDescription(conn, res, table);
        }
    }
    cleanTypeOidArray(table);
    pqAssignConnResult(conn, res);
    return 0;
}

int getCopyStart(pg_conn* conn, ExecStatusType copyType)
{
    pg_result* res = PQmakeEmptyPGresult(conn, copyType);
    if (res == NULL)
    {
        return -1;
    }
    char format;
    int columnCount;
    // The column array is allocated only for a positive count, and before the loop below writes
    // into it. Until pqAssignConnResult the result belongs to this function, hence the PQclear on
    // both failure paths.
    if (pqGetc(&format, conn) || getInt16(&columnCount, conn) || columnCount < 0 ||
        (columnCount > 0 && !pqAllocColumns(res, columnCount)))
    {
        PQclear(res);
        return -1;
    }
    conn->copyFormat = static_cast<uint8_t>(format);
    res->columnCount = columnCount;
    for (int i = 0; i < columnCount; ++i)
    {
        if (getInt16(&res->columns[i].format, conn))
        {
            PQclear(res);
            return -1;
        }
    }
    pqAssignConnResult(conn, res);
    return 0;
}
