/*
 * Wraps the libpq result that describes a prepared statement and gives typed access to its
 * parameters, columns, command descriptors and errors. The object owns the pg_result and frees it
 * once, while the connection pointer is only borrowed and never closed here. Ownership moves
 * between objects through TakeOver, which both the move constructor and the assignment use. The
 * two free functions at the end work on a raw pg_result, so they need no wrapper.
 */
#include "KPGDescribeResult.h"

#include <cstdlib>

namespace Kestova {

KPGDescribeResult::KPGDescribeResult(pg_conn* connection, pg_result* result)
    : m_pgConn(connection), m_pgResult(result)
{
}

KPGDescribeResult::~KPGDescribeResult() { Clear(); }

// PQclear accepts null, and both pointers are reset, so clearing an already cleared or moved-from
// object does nothing.
void KPGDescribeResult::Clear()
{
    PQclear(m_pgResult);
    m_pgResult = nullptr;
    m_pgConn = nullptr;
}

KPGDescribeResult::KPGDescribeResult(KPGDescribeResult&& source) : m_pgConn(nullptr), m_pgResult(nullptr)
{
    TakeOver(source);
}

// Despite its const parameter this moves: the source is left without its result.
KPGDescribeResult& KPGDescribeResult::operator=(const KPGDescribeResult& source)
{
    // On self-assignment Clear would free the very result that is about to be taken over.
    if (this != &source) {
        Clear();
        TakeOver(source);
    }
    return *this;
}

// Overwrites the pointers without freeing, so the target must already be empty. Setting the
// source's result to null keeps two destructors from freeing it twice.
void KPGDescribeResult::TakeOver(const KPGDescribeResult& source)
{
    m_pgConn = source.m_pgConn;
    m_pgResult = source.m_pgResult;
    // Ownership passes even through a const source: the declared form of assignment takes one.
    const_cast<KPGDescribeResult&>(source).m_pgResult = nullptr;
}

const char* KPGDescribeResult::GetCommandDescripton(int n) const { return PQcmdDescCommand(m_pgResult, n); }
const char* KPGDescribeResult::GetCommandStatus() const { return PQcmdStatus(m_pgResult); }
const char* KPGDescribeResult::GetStreamingCommand(int n) const { return PQcmdDescCopyStr(m_pgResult, n); }
int KPGDescribeResult::GetFieldSize(int column) const { return PQfsize(m_pgResult, column); }
int KPGDescribeResult::GetNumberOfCommandDescriptors() const { return PQnCmdDesc(m_pgResult); }
int KPGDescribeResult::GetNumberOfParameters() const { return PQnparams(m_pgResult); }
uint64_t KPGDescribeResult::GetParameterType(int parameter) const { return PQparamtype(m_pgResult, parameter); }
int KPGDescribeResult::GetParameterNullable(int parameter) const { return PQparamnotnull(m_pgResult, parameter); }
int KPGDescribeResult::GetParameterTypeModifier(int parameter) const
{
    return PQparamtypmod(m_pgResult, parameter);
}
const char* KPGDescribeResult::GetResultErrorField(int fieldCode) const
{
    // libpq identifies an error field by a single character, such as 'M' for the primary message,
    // hence the narrowing cast.
    return PQresultErrorField(m_pgResult, static_cast<char>(fieldCode));
}
ExecStatusType KPGDescribeResult::GetResultStatus() const { return PQresultStatus(m_pgResult); }
int KPGDescribeResult::GetResultLength() const { return PQmsglength(m_pgResult); }

int KPGDescribeResult::GetResultErrorCode() const { return ReadNativeErrorCode(m_pgResult); }

std::string KPGDescribeResult::GetResultErrorMessage() const
{
    const char* text = PQresultErrorMessage(m_pgResult);
    // Building a std::string from a null pointer is undefined, so null becomes an empty string.
    return text ? std::string(text) : std::string();
}

std::string KPGDescribeResult::GetResultErrorText(const std::string& fallback) const
{
    return ServerErrorText(m_pgResult, fallback);
}

// Reads the code from error field 'V' as decimal text; a missing field gives 0, and so does text
// that does not start with a number.
int ReadNativeErrorCode(const pg_result* result)
{
    const char* code = PQresultErrorField(result, 'V');
    return code ? std::atoi(code) : 0;
}

// Joins the parts the server sent, each on its own line: a message "bad value" with hint "use 1"
// gives "bad value", then "HINT: use 1".
std::string ServerErrorText(const pg_result* result, const std::string& fallback)
{
    const char* primary = PQresultErrorField(result, 'M');
    if (primary == nullptr) {
        // Without a primary message the fallback is used with its trailing line breaks cut, so
        // "lost\n" becomes "lost". A fallback that is empty or only line breaks gives an empty
        // string.
        const std::string::size_type end = fallback.find_last_not_of("\r\n");
        return end == std::string::npos ? std::string() : fallback.substr(0, end + 1);
    }
    std::string text = primary;
    if (const char* detail = PQresultErrorField(result, 'D')) {
        text.append("\nDETAIL: ").append(detail);
    }
    if (const char* hint = PQresultErrorField(result, 'H')) {
        text.append("\nHINT: ").append(hint);
    }
    return text;
}

} // namespace Kestova
