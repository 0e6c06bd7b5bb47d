#pragma once

#include "libpq-fe.h"

#include <cstdint>
#include <string>

namespace Kestova {

// Owns one client-library result and reads what a description or a result carries. A plain value
// with a single owner: assignment moves the result over, and the last holder frees it.
class KPGDescribeResult {
public:
    // Either pointer may be null; the result is owned from here on, the connection is not.
    KPGDescribeResult(pg_conn* connection, pg_result* result);
    virtual ~KPGDescribeResult();

    // Takes the source's result; the source stays bound to its connection, so it can read the
    // connection's next result.
    KPGDescribeResult& operator=(const KPGDescribeResult& source);
    KPGDescribeResult(KPGDescribeResult&& source);

    // False for an empty holder (no result taken over, or the end of a text's results).
    bool HasResult() const { return m_pgResult != nullptr; }
    // Frees the result; the holder is as empty as a new one without a connection.
    void Clear();

    const char* GetCommandDescripton(int n) const;
    const char* GetCommandStatus() const;
    const char* GetStreamingCommand(int n) const;
    // The column accessors are inline: building a column list reads each of them for every column.
    const char* GetFieldName(int column) const { return PQfname(m_pgResult, column); }
    const char* GetFieldSchemaName(int column) const { return PQfschemaName(m_pgResult, column); }
    int GetFieldSize(int column) const;
    const char* GetFieldTableName(int column) const { return PQftableName(m_pgResult, column); }
    // The OID of the table the column reads (0 for an expression) and the column's number in it.
    uint64_t GetFieldTableOid(int column) const { return PQftable(m_pgResult, column); }
    int GetFieldColumnNumber(int column) const { return PQftablecol(m_pgResult, column); }
    // Every part of the column's description in one call.
    pg_column_info GetFieldInfo(int column) const { return PQfinfo(m_pgResult, column); }
    uint64_t GetFieldType(int column) const { return PQftype(m_pgResult, column); }
    int GetFieldTypeModifier(int column) const { return PQfmod(m_pgResult, column); }
    int GetNumberOfCommandDescriptors() const;
    int GetNumberOfFields() const { return PQnfields(m_pgResult); }
    int GetNumberOfParameters() const;
    uint64_t GetParameterType(int parameter) const;
    int GetParameterNullable(int parameter) const;
    int GetParameterTypeModifier(int parameter) const;
    const char* GetResultErrorField(int fieldCode) const;
    ExecStatusType GetResultStatus() const;
    int GetResultLength() const;
    bool IsFieldIdentity(int column) const { return PQfidentity(m_pgResult, column) != 0; }
    bool IsFieldNullable(int column) const { return PQfnullable(m_pgResult, column) != 0; }

    // The server's native error code (field 'V'); 0 when absent or not a number.
    int GetResultErrorCode() const;
    // A copy of the result's error text; "" without one.
    std::string GetResultErrorMessage() const;
    // The text an application is shown for the result's error: see ServerErrorText.
    std::string GetResultErrorText(const std::string& fallback) const;

protected:
    // The connection hands the raw result to its COPY LOCAL channel.
    friend class KPGConnection;

    pg_conn* m_pgConn;
    pg_result* m_pgResult;

private:
    void TakeOver(const KPGDescribeResult& source);
};

// Reads a result's native error code from its field 'V': 0 when the field is absent or is not a
// decimal number.
int ReadNativeErrorCode(const pg_result* result);
// The server's primary message, its detail and its hint on lines of their own; the severity,
// the position and the context lines are the log's, not the application's. Without a primary
// message (a failure found on the client) the fallback, without its trailing line breaks.
std::string ServerErrorText(const pg_result* result, const std::string& fallback);

} // namespace Kestova
