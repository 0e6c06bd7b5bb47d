#pragma once

#include "KPGDescribeResult.h"

namespace Kit {
class ErrorException;
class IStatement;
}

namespace Kestova {

// A result with its rows: the rows of the current part of a result that arrives in parts, the
// step to the next part (FetchMore) and to the next result of a multi-statement text (NextResult).
class KPGResult : public KPGDescribeResult {
public:
    KPGResult(pg_conn* connection, pg_result* result);
    KPGResult(KPGResult&& source);
    KPGResult& operator=(const KPGResult& source);

    int GetNumberOfTuples() const;
    // "" for a NULL cell.
    const char* GetCellValue(int row, int column) const;
    int GetCellLength(int row, int column) const;
    // Also true for a row or column out of range.
    bool IsCellNull(int row, int column) const;
    // The cell's text and length in one look-up; null where IsCellNull is true.
    const char* GetCell(int row, int column, int& length) const;

    // Replaces the rows of a partial result with its next part. Cell pointers taken before become
    // invalid. Throws ErrorException when the server fails or the part has an unexpected status.
    void FetchMore();

    // The failure of an error result as the application is to see it: the server's SQLSTATE,
    // native code and text; without a SQLSTATE, 08S01 over a lost connection, else HY000.
    Kit::ErrorException GetFailure() const;

    // Moves to the connection's next result (none after the last). With autocommit off, tells the
    // connection's transaction listener when the server has ended the transaction on its own.
    // The statement must be set.
    void NextResult();

    // The statement the result belongs to; not owned.
    void SetStatement(Kit::IStatement* statement) { m_statement = statement; }
    Kit::IStatement* GetStatement() const { return m_statement; }

private:
    Kit::IStatement* m_statement;
};

} // namespace Kestova
