#include "KDataEngine.h"

#include "ErrorException.h"
#include "IStatement.h"
#include "KConnection.h"
#include "KConstants.h"
#include "KMetadataSource.h"
#include "KQueryExecutor.h"
#include "ParsedStatement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace Kestova {

namespace {

// A sign and ten digits.
constexpr size_t COUNTER_SIZE = std::numeric_limits<int32_t>::digits10 + 2;

bool IsWordCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the text's first word is word (in upper case), in any letter case. Asked of every direct
// statement: by hand, without the library's general search and locale-aware comparison.
bool StartsWithWord(const std::string& text, std::string_view word)
{
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) {
        ++start;
    }
    if (text.size() - start < word.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        if (AsciiUpper(text[start + i]) != word[i]) {
            return false;
        }
    }
    const size_t end = start + word.size();
    return end == text.size() || !IsWordCharacter(text[end]);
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
      m_planNamePrefix(PlanNamePrefix(this)),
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
    if (!KEEPS_SPARE_OBJECTS) {
        return;
    }
    // This engine's Prepare made it.
    m_spareExecutor.reset(static_cast<KQueryExecutor*>(executor.release()));
    m_spareExecutor->Retire();
}

std::unique_ptr<KQueryExecutor> KDataEngine::NewExecutor(std::string query)
{
    if (m_spareExecutor == nullptr) {
        return std::make_unique<KQueryExecutor>(GetStatement(), m_settings, std::move(query));
    }
    m_spareExecutor->Reuse(std::move(query));
    return std::move(m_spareExecutor);
}

// Formatted by hand: a formatted-output call costs more than the rest of naming.
std::string KDataEngine::PlanNamePrefix(const void* engine)
{
    static constexpr char PREFIX[] = "_PLAN0x";
    char name[PlanName::CAPACITY];
    char* const end = name + sizeof name;
    std::memcpy(name, PREFIX, sizeof PREFIX - 1);
    char* next = std::to_chars(name + sizeof PREFIX - 1, end, reinterpret_cast<uintptr_t>(engine), 16).ptr;
    *next++ = '_';
    return std::string(name, next);
}

KDataEngine::PlanName KDataEngine::FormatPlanName(const std::string& prefix, int32_t counter)
{
    PlanName name;
    const size_t length = std::min(prefix.size(), sizeof name.text - COUNTER_SIZE);
    std::memcpy(name.text, prefix.data(), length);
    const char* const end = std::to_chars(name.text + length, name.text + sizeof name.text, counter).ptr;
    name.length = static_cast<size_t>(end - name.text);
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

    ParsedStatement parsed(sqlQuery, m_settings->m_convertSquareBracketIdentifiers);
    if (parsed._hasMarkersInSeveralStatements) {
        throw Kit::ErrorException(Kit::DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, K_COMPONENT_ID,
                                  K_PARAMETERS_IN_SEVERAL_STATEMENTS_MSGID());
    }
    if (info) {
        if (sqlQuery.Find(u'\0') != Kit::WString::npos) {
            log->LogInfo("Kestova", "KDataEngine", "Prepare",
                         "Query string size mismatch, possible NULL characters in query.");
        }
        log->LogInfo("Kestova", "KDataEngine", "Prepare", "Query: %s", parsed._parsedStatement.c_str());
    }
    const bool preparesOnExecute = executesNext && RunsWithoutDescription(parsed);

    std::unique_ptr<KQueryExecutor> executor = NewExecutor(std::move(parsed._parsedStatement));
    m_settings->EndOpenStream();

    executor->SetPlanName(FormatPlanName(m_planNamePrefix, m_settings->m_planCounter++).View());
    const std::string& planName = executor->GetPlanName();
    if (info) {
        log->LogInfo("Kestova", "KDataEngine", "Prepare", "Initializing prepared statement: %s", planName.c_str());
    }

    if (preparesOnExecute) {
        // Prepared together with its execution, in one exchange with the server.
        executor->PrepareWithExecution();
        return executor;
    }
    try {
        KPGDescribeResult description = m_settings->m_pgConnection.Prepare(planName, executor->GetQuery());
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
    m_settings->EndOpenStream();
    return std::make_unique<KMetadataSource>(tableId, GetStatement(), restrictions, escapeCharacter,
                                             filterAsIdentifier);
}

} // namespace Kestova
