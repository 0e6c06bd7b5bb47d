#include "KDataEngine.h"

#include "ErrorException.h"
#include "IStatement.h"
#include "KConnection.h"
#include "KConstants.h"
#include "KMetadataSource.h"
#include "KQueryExecutor.h"
#include "ParsedStatement.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <string>

namespace Kestova {

namespace {

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Whether the text's first word is word, in any letter case.
bool StartsWithWord(const std::string& text, const char* word)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    const size_t length = std::strlen(word);
    if (start == std::string::npos || text.size() - start < length
        || strncasecmp(text.c_str() + start, word, length) != 0) {
        return false;
    }
    return start + length == text.size() || !IsWordCharacter(text[start + length]);
}

// A statement that runs as soon as it is described, without the driver looking at the
// description first: no parameters to describe (the kit binds them before it executes), a single
// statement (several run unprepared) and no COPY (a COPY LOCAL runs unprepared, reading files).
bool RunsWithoutDescription(const ParsedStatement& parsed)
{
    return !parsed._hasParameterMarkers && !parsed._hasDollarSigns && !parsed._mayHoldSeveralStatements
        && !StartsWithWord(parsed._parsedStatement, "COPY");
}

} // namespace

KDataEngine::KDataEngine(Kit::IStatement* statement)
    : Kit::DSIDataEngine(statement),
      m_settings(&static_cast<KConnection*>(statement->GetParentConnection())->GetSettings()),
      m_directExecute(false),
      m_executesNext(false)
{
    statement->GetLog()->LogFunctionEntrance("Kestova", "KDataEngine", "KDataEngine");
}

KDataEngine::~KDataEngine() = default;

void KDataEngine::SetDirectExecute()
{
    m_directExecute = true;
    m_executesNext = true;
}

void KDataEngine::ReleaseExecutor(std::unique_ptr<Kit::IQueryExecutor> executor)
{
    // This engine's Prepare made it.
    m_spareExecutor.reset(static_cast<KQueryExecutor*>(executor.release()));
    m_spareExecutor->Retire();
}

std::unique_ptr<KQueryExecutor> KDataEngine::NewExecutor(const std::string& query)
{
    if (m_spareExecutor == nullptr) {
        return std::make_unique<KQueryExecutor>(GetStatement(), m_settings, query);
    }
    m_spareExecutor->Reuse(query);
    return std::move(m_spareExecutor);
}

// Formatted by hand: a formatted-output call per statement costs more than the rest of naming.
KDataEngine::PlanName KDataEngine::FormatPlanName(const void* engine, int32_t counter)
{
    static constexpr char PREFIX[] = "_PLAN0x";
    PlanName name;
    char* const end = name.text + sizeof name.text;
    std::memcpy(name.text, PREFIX, sizeof PREFIX - 1);
    char* next = std::to_chars(name.text + sizeof PREFIX - 1, end, reinterpret_cast<uintptr_t>(engine), 16).ptr;
    *next++ = '_';
    next = std::to_chars(next, end, counter).ptr;
    name.length = static_cast<size_t>(next - name.text);
    return name;
}

std::unique_ptr<Kit::IQueryExecutor> KDataEngine::Prepare(const Kit::WString& sqlQuery)
{
    const bool executesNext = m_executesNext;
    m_executesNext = false;
    Kit::ILogger* log = GetStatement()->GetLog();
    const bool info = log->GetLogLevel() >= Kit::LOG_INFO;
    log->LogFunctionEntrance("Kestova", "KDataEngine", "Prepare");
    if (info) {
        log->LogInfo("Kestova", "KDataEngine", "Prepare", "Original Query: %s", sqlQuery.GetAsUTF8().c_str());
        if (m_directExecute) {
            log->LogInfo("Kestova", "KDataEngine", "Prepare", "Query is issued as ExecDirect");
        }
    }
    if (!sqlQuery.IsNull() && sqlQuery.IsEmpty()) {
        throw Kit::ErrorException(Kit::SQLState(SQL_SYNTAX_ERROR), K_COMPONENT_ID, K_EXECUTION_ERROR_MSGID(),
                                  {Kit::WString("Empty query")});
    }

    const ParsedStatement parsed(sqlQuery, m_settings->m_convertSquareBracketIdentifiers);
    if (parsed._hasMarkersInSeveralStatements) {
        throw Kit::ErrorException(Kit::DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, K_COMPONENT_ID,
                                  K_PARAMETERS_IN_SEVERAL_STATEMENTS_MSGID());
    }
    const std::string& query = parsed._parsedStatement;
    if (info) {
        if (sqlQuery.Find(u'\0') != Kit::WString::npos) {
            log->LogInfo("Kestova", "KDataEngine", "Prepare",
                         "Query string size mismatch, possible NULL characters in query.");
        }
        log->LogInfo("Kestova", "KDataEngine", "Prepare", "Query: %s", query.c_str());
    }

    std::unique_ptr<KQueryExecutor> executor = NewExecutor(query);
    EndOpenStream();

    executor->SetPlanName(FormatPlanName(this, m_settings->m_planCounter++).View());
    const std::string& planName = executor->GetPlanName();
    if (info) {
        log->LogInfo("Kestova", "KDataEngine", "Prepare", "Initializing prepared statement: %s", planName.c_str());
    }

    if (executesNext && RunsWithoutDescription(parsed)) {
        // Prepared together with its execution, in one exchange with the server.
        executor->PrepareWithExecution();
        return executor;
    }
    try {
        KPGDescribeResult description = m_settings->m_pgConnection.Prepare(planName, query);
        // A text of several statements is described by several commands: it runs unprepared.
        if (description.GetNumberOfCommandDescriptors() == 1) {
            executor->InitializePreparedExecutor(description);
        }
    } catch (const Kit::ErrorException& error) {
        // Unprepared, parameter markers would reach the server as they are.
        if (KQueryExecutor::PassesOverFailedPrepare(error, m_directExecute && !parsed._hasParameterMarkers, log)) {
            return executor;
        }
        throw;
    }
    return executor;
}

std::unique_ptr<Kit::DSIMetadataSource> KDataEngine::MakeNewMetadataTable(
    Kit::DSIMetadataTableID tableId, const Kit::DSIMetadataRestrictions& restrictions,
    const Kit::WString& escapeCharacter, const Kit::WString&, bool filterAsIdentifier)
{
    GetStatement()->GetLog()->LogFunctionEntrance("Kestova", "KDataEngine", "MakeNewMetadataTable");
    EndOpenStream();
    return std::make_unique<KMetadataSource>(tableId, GetStatement(), restrictions, escapeCharacter,
                                             filterAsIdentifier);
}

// An open stream holds the session, of whichever statement it is: it ends before the session
// serves anything else.
void KDataEngine::EndOpenStream()
{
    if (m_settings->m_streamingExecutor != nullptr) {
        m_settings->m_streamingExecutor->EndStream();
    }
}

} // namespace Kestova
