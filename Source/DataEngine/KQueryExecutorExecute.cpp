// The query executor's executions: the prepared path (once per parameter set), the simple path
// (a text the server may split into several statements, or a COPY LOCAL from client files), the
// walk over the server's results that fills the result objects, and the mapping of failures to
// the kit's errors and warnings.

#include "KQueryExecutor.h"

#include "ErrorException.h"
#include "Errors/ClientException.h"
#include "Errors/ServerException.h"
#include "ILogger.h"
#include "KConstants.h"
#include "KPQResultSet.h"
#include "KSettings.h"
#include "KSimpleRowCountResult.h"
#include "KText.h"
#include "NumberConverter.h"

#include <utility>

namespace Kestova {

namespace {

constexpr char COMPONENT[] = "Kestova";
constexpr char CLASS_NAME[] = "KQueryExecutor";
constexpr char SOURCE_FILE[] = "DataEngine/KQueryExecutor";
// The native code of a warning that the simple path's first result carries.
constexpr int32_t SIMPLE_WARNING_CODE = 1;
// The native code of a server warning without SQLSTATE.
constexpr int32_t UNKNOWN_WARNING_CODE = 9999;

const char* OrNull(const char* text) { return text != nullptr ? text : "null"; }

uint64_t ReadRowCount(const KPGResult& result, int line)
{
    if (result.IsCellNull(0, 0)) {
        throw ClientException(SOURCE_FILE, line, "Execute", "Client ResultSet Rowcound is empty.");
    }
    return Kit::NumberConverter::ConvertStringToUInt64(result.GetCellValue(0, 0), true);
}

Kit::ErrorException ExecutionError(const std::string& text)
{
    return Kit::ErrorException(Kit::DIAG_GENERAL_ERROR, K_COMPONENT_ID, K_EXECUTION_ERROR_MSGID(),
                               {ToWideText(text.c_str())});
}

Kit::ErrorException LostConnectionError(const std::string& text)
{
    return Kit::ErrorException(Kit::DIAG_COMM_LINK_FAILURE, K_COMPONENT_ID, K_EXECUTION_ERROR_MSGID(),
                               {ToWideText(text.c_str())});
}

} // namespace

Kit::IResults* KQueryExecutor::GetResults()
{
    LogEntrance("GetResults");
    return &m_results;
}

void KQueryExecutor::Execute(Kit::IWarningListener* listener, Kit::IParameterSetIter* inputParameterSets,
                             Kit::IParameterSetIter* outputParameterSets, Kit::IParameterSetStatusSet* statuses)
{
    LogEntrance("Execute");
    m_warningListener = listener;
    m_inputParamSets = inputParameterSets;
    m_outputParamSets = outputParameterSets;
    m_paramSetStatus = statuses;
    m_rowCounter = 1;
    m_copyLocalCount = 0;
    m_results.Reset();
    if (m_query.empty()) {
        throw Kit::ErrorException(Kit::SQLState(SQL_SYNTAX_ERROR), K_COMPONENT_ID, K_EXECUTION_ERROR_MSGID(),
                                  {Kit::WString("Empty query")});
    }

    if (m_preparesOnExecute) {
        PrepareOnExecute();
    }
    const Path path = ChoosePath();
    KPGResult result = m_connection->CreateResult();
    result.SetStatement(m_statement);
    uint64_t rowCount = 0;
    bool isParameterArray = false;
    // Pieces pushed for this execution must not join those of the next, even when it fails.
    try {
        RunPath(path, rowCount, isParameterArray, result);
    } catch (...) {
        m_pushedData.clear();
        throw;
    }
    m_pushedData.clear();

    if (path == Path::STREAM) {
        SetCurrentRowCount(rowCount);
        return;
    }
    if (path == Path::PREPARED && m_rowCounter > 0 && rowCount == 0) {
        // Some set never reached the server and none changed a row.
        if (m_queryKind != QUERY_KIND_SELECT) {
            SetCurrentRowCount(0);
        }
    } else {
        if (!result.HasResult()) {
            throw m_connection->IsLost() ? LostConnectionError(m_connection->GetErrorMessage()) : ExecutionError(m_query);
        }
        ReadResults(result, rowCount, isParameterArray, path == Path::PREPARED);
    }
    m_results.Reset();
    m_connection->PostAndClearNotices(listener);
}

bool KQueryExecutor::CannotBePrepared(const Kit::ErrorException& error)
{
    // Any other failure is the statement's own, and running it again unprepared would only hide
    // it behind another.
    return error.HasCustomState() && error.GetCustomState().GetText() == "0A000";
}

bool KQueryExecutor::PassesOverFailedPrepare(const Kit::ErrorException& error, bool mayPassOver, Kit::ILogger* log)
{
    const bool passedOver = mayPassOver && CannotBePrepared(error);
    if (log != nullptr && log->GetLogLevel() >= Kit::LOG_INFO) {
        if (passedOver) {
            log->LogInfo(COMPONENT, "KDataEngine", "Prepare", "General error: continue with direct execute");
        } else {
            log->LogInfo(COMPONENT, "KDataEngine", "Prepare", "Prepare failed. Diag state is %d", error.GetStateKey());
        }
    }
    return passedOver;
}

// Fails, or passes over a statement the server cannot prepare, as the data engine's Prepare does
// for a direct execution.
void KQueryExecutor::PrepareOnExecute()
{
    m_preparesOnExecute = false;
    m_settings->EndOpenStream();
    // With several parameter sets, the description may refuse the statement before it runs.
    const bool withExecution = m_inputParamSets->GetParameterSetCount() <= 1;
    try {
        KPGDescribeResult description = withExecution ? m_connection->PrepareAndExecute(m_planName, m_query)
                                                      : m_connection->Prepare(m_planName, m_query);
        // A text of several statements runs unprepared; the server refused to run it prepared.
        if (description.GetNumberOfCommandDescriptors() == 1) {
            InitializePreparedExecutor(description);
            m_executionSent = withExecution;
        }
    } catch (const Kit::ErrorException& error) {
        if (!PassesOverFailedPrepare(error, true, m_log)) {
            throw;
        }
    }
}

// A single parameter set runs prepared even when the statement could stream: the stream tells
// only which rows the server rejected, while the prepared path brings the server's reason, and
// one row gains nothing from a bulk load.
KQueryExecutor::Path KQueryExecutor::ChoosePath() const
{
    if (!m_describeResult.HasResult()) {
        return Path::SIMPLE;
    }
    const bool streamOpen = m_settings->m_streamingExecutor == this;
    if ((streamOpen || m_isStreaming) && m_inputParamSets->GetParameterSetCount() > 1) {
        return Path::STREAM;
    }
    return Path::PREPARED;
}

// Runs the path; the COPY LOCAL code's exceptions, and any other failure, become ErrorException
// here.
void KQueryExecutor::RunPath(Path path, uint64_t& rowCount, bool& isParameterArray, KPGResult& result)
{
    try {
        // An open stream, even this executor's when it runs a single set prepared, would hold the
        // connection.
        KQueryExecutor* streaming = m_settings->m_streamingExecutor;
        if (streaming != nullptr && (streaming != this || path != Path::STREAM)) {
            streaming->FinishStreamingExecution();
        }
        switch (path) {
        case Path::STREAM:
            ExecuteStream(rowCount);
            break;
        case Path::PREPARED:
            ExecutePrepared(rowCount, isParameterArray, result);
            break;
        case Path::SIMPLE:
            ExecuteSimple(result);
            break;
        }
    } catch (const ClientException& error) {
        ThrowClientException(error);
    } catch (ServerException& error) {
        ThrowServerException(error);
    } catch (const Kit::ErrorException&) {
        throw;
    } catch (const std::exception& error) {
        // Nothing of the execution can be trusted (out of memory, say): it fails, and an open
        // stream is reported and dropped as for a failure found by the load code.
        if (LogsAt(Kit::LOG_ERROR)) {
            m_log->LogError(COMPONENT, CLASS_NAME, "Execute", "Unexpected exception: %s", error.what());
        }
        ThrowClientException(ClientException(SOURCE_FILE, __LINE__, "Execute", error.what()));
    }
}

void KQueryExecutor::ExecutePrepared(uint64_t& rowCount, bool& isParameterArray, KPGResult& result)
{
    if (m_queryKind == QUERY_KIND_SELECT && m_inputParamSets->GetParameterSetCount() > 1) {
        // Only the last set's rows could be shown: refused before the statement is sent.
        throw Kit::ErrorException(false, Kit::DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, 0,
                                  Kit::WString("A statement that returns rows cannot run with an array of parameters"));
    }
    const int count = m_numParams;
    if (!m_preparedBuffers) {
        m_preparedBuffers.emplace(m_paramTypes);
    }
    PreparedBuffers& buffers = *m_preparedBuffers;
    ParameterArrays& arrays = buffers.arrays;
    // A converted value's text lives only as long as the execution that sends it.
    struct TextReleaser {
        PreparedBuffers& buffers;
        ~TextReleaser() { buffers.ReleaseTexts(); }
    } releaser{buffers};
    m_rowCounter = 0;

    // Kept from the last execution; the parameter set may add to what the vector holds.
    std::vector<Kit::IParameterSource*>& sources = buffers.sources;
    sources.clear();
    m_inputParamSets->GetParameterSet()->GetParamSources(sources);
    // Each failed set of an array has its own record; the result of the last one is not thrown.
    isParameterArray = m_inputParamSets->GetParameterSetCount() > 1;

    uint64_t setNumber = 0;
    for (;;) {
        // A statement without parameters runs once, whatever sets the kit has.
        const bool hasSet = m_inputParamSets->Next();
        if (!hasSet && count > 0) {
            return;
        }
        if (ProcessParams(setNumber, sources, arrays)) {
            continue;
        }
        // Per parameter, its chunk texts and chunk lengths, as the client library takes them.
        for (int i = 0; i < count; ++i) {
            buffers.values[i] = reinterpret_cast<const char*>(
                arrays.chunkTexts[i].empty() ? nullptr : arrays.chunkTexts[i].data());
            buffers.chunkLengths[i] = arrays.chunkLengths[i].empty() ? nullptr : arrays.chunkLengths[i].data();
        }
        // The server refuses to prepare a COPY LOCAL, so such a plan never runs here.
        if (std::exchange(m_executionSent, false)) {
            result = m_connection->ReadExecution();
        } else if (m_queryKind != QUERY_KIND_COPY_LOCAL) {
            result = m_connection->ExecutePrepared(m_planName, count, arrays.types.data(), buffers.values.data(),
                                                   arrays.totalLengths.data(), arrays.chunkCounts.data(),
                                                   buffers.chunkLengths.data(), buffers.formats.data());
        }
        const bool counted = RecordSetOutcome(result, setNumber, hasSet);
        if (m_connection->IsLost()) {
            FailWithLostConnection(result, hasSet);
        }
        Kit::IResult* current = CurrentResult(__LINE__);
        // Only a result with rows carries a count: a statement such as CREATE TABLE has none.
        if (counted && current->GetResultType() == Kit::DSI_ROW_COUNT &&
            result.GetResultStatus() == PGRES_TUPLES_OK) {
            rowCount += ReadRowCount(result, __LINE__);
        }
        if (count == 0) {
            return;
        }
    }
}

// Sets the status of the set just executed from its result; true when its row count counts.
bool KQueryExecutor::RecordSetOutcome(KPGResult& result, uint64_t setNumber, bool hasSet)
{
    const unsigned row = static_cast<unsigned>(setNumber);
    switch (result.GetResultStatus()) {
    case PGRES_NONFATAL_ERROR:
        SetSetStatus(Kit::DSI_PARAM_SET_SUCCESS_WITH_INFO, hasSet);
        if (LogsAt(Kit::LOG_INFO)) {
            m_log->LogInfo(COMPONENT, CLASS_NAME, "Execute", "Warning for row %u: %s", row,
                           m_connection->GetErrorMessage().c_str());
        }
        if (m_inputParamSets->GetParameterSetCount() == 1 && m_warningListener != nullptr) {
            m_warningListener->PostPreformattedWarning(Kit::DIAG_GENERAL_WARNING, result.GetResultErrorCode(),
                                                       ToWideText(ErrorText(result).c_str()));
        }
        result.NextResult();
        return true;
    case PGRES_FATAL_ERROR:
        SetSetStatus(Kit::DSI_PARAM_SET_ERROR, hasSet);
        if (LogsAt(Kit::LOG_INFO)) {
            m_log->LogInfo(COMPONENT, CLASS_NAME, "Execute", "Error for row %u: %s", row,
                           m_connection->GetErrorMessage().c_str());
        }
        // With several sets this record, numbered with the set, and the set's status are all the
        // application learns of the failure; a single set's error is thrown afterwards.
        if (m_inputParamSets->GetParameterSetCount() > 1 && m_warningListener != nullptr) {
            PostSetError(result);
        }
        return false;
    default:
        SetSetStatus(Kit::DSI_PARAM_SET_SUCCESS, hasSet);
        return true;
    }
}

// The sets after this one are never sent; they stay unused. With autocommit each set ran was
// committed on its own; without it the transaction, and every set this execution ran in it, went
// with the session.
void KQueryExecutor::FailWithLostConnection(KPGResult& result, bool hasSet)
{
    if (hasSet && m_paramSetStatus != nullptr && !IsAutocommitOn()) {
        for (uint64_t set = 1; set <= m_inputParamSets->GetParameterSetIndex(); ++set) {
            m_paramSetStatus->SetStatus(set, Kit::DSI_PARAM_SET_ERROR);
        }
    }
    logAndThrowExecutionError(result, m_warningListener, true);
}

// The failed set's record: the server's SQLSTATE and text, numbered with the set; without a
// SQLSTATE, 08S01 when the set met the loss of the connection.
void KQueryExecutor::PostSetError(const KPGResult& result)
{
    const Kit::WString text = ToWideText(ErrorText(result).c_str());
    const auto row = static_cast<int64_t>(m_inputParamSets->GetParameterSetIndex());
    if (const char* sqlState = result.GetResultErrorField('C')) {
        m_warningListener->PostPreformattedWarning(Kit::SQLState(sqlState), result.GetResultErrorCode(), text, row);
    } else {
        m_warningListener->PostPreformattedWarning(m_connection->FailureState(), result.GetResultErrorCode(), text,
                                                   row);
    }
}

std::string KQueryExecutor::ErrorText(const KPGDescribeResult& result) const
{
    return result.GetResultErrorText(m_connection->GetErrorMessage());
}

void KQueryExecutor::SetSetStatus(Kit::DSIParamSetStatus status, bool hasSet)
{
    if (m_paramSetStatus != nullptr && hasSet) {
        m_paramSetStatus->SetStatus(m_inputParamSets->GetParameterSetIndex(), status);
    }
}

void KQueryExecutor::ExecuteSimple(KPGResult& result)
{
    // Each execution makes the results of its own statements.
    m_results.Clear();
    const KPGDescribeResult parsed = m_connection->Parse(m_query);
    KNextResultHolder* previous = nullptr;
    for (int i = 0; i < parsed.GetNumberOfCommandDescriptors(); ++i) {
        const char* command = parsed.GetCommandDescripton(i);
        Kit::IResult* added = nullptr;
        KNextResultHolder* holder = nullptr;
        if (IsResultSetCommand(command)) {
            KPQResultSet& resultSet = m_results.AddResultSet(m_statement);
            added = &resultSet;
            holder = &resultSet;
        } else {
            if (command != nullptr && std::string(command).compare(0, 10, "COPY_LOCAL") == 0) {
                m_queryKind = QUERY_KIND_COPY_LOCAL;
                if (m_copyLocalCount++ > 0) {
                    throw ClientException(SOURCE_FILE, __LINE__, "ExecuteSimple",
                                          "Query having multiple statements with more than one COPY LOCAL "
                                          "statements is not supported. HINT: Execute one COPY LOCAL statement in "
                                          "one query.");
                }
            }
            auto rowCount = MakeRowCountResult(command);
            added = rowCount.get();
            holder = rowCount.get();
            m_results.AddResult(std::move(rowCount));
        }
        if (previous != nullptr) {
            previous->m_nextResult = added;
        }
        previous = holder;
    }

    if (m_queryKind == QUERY_KIND_COPY_LOCAL) {
        BeginStreamingExecution(m_warningListener);
        m_connection->ExecuteCopy();
        result = FinishStreamingExecution();
    } else {
        result = m_connection->ExecuteLargeAfterParse(m_query);
    }
    if (result.GetResultStatus() == PGRES_NONFATAL_ERROR) {
        if (m_warningListener != nullptr) {
            m_warningListener->PostPreformattedWarning(Kit::DIAG_GENERAL_WARNING, SIMPLE_WARNING_CODE,
                                                       ToWideText(ErrorText(result).c_str()));
        }
        result.NextResult();
    }
}

// Walks the server's results in step with the result objects. A result set whose rows still
// arrive in parts stops the walk: it reads its rows and the later results itself.
void KQueryExecutor::ReadResults(KPGResult& result, uint64_t rowCount, bool isParameterArray, bool isPrepared)
{
    while (result.HasResult()) {
        const ExecStatusType status = result.GetResultStatus();
        switch (status) {
        case PGRES_EMPTY_QUERY:
        case PGRES_COMMAND_OK:
        case PGRES_COPY_MESSAGE:
            break;
        case PGRES_TUPLES_OK: {
            Kit::IResult* current = CurrentResult(__LINE__);
            if (current->GetResultType() != Kit::DSI_ROW_COUNT) {
                TakeRows(current, result, isPrepared);
            } else {
                static_cast<KSimpleRowCountResult*>(current)->SetRowCount(
                    isPrepared ? rowCount : ReadRowCount(result, __LINE__));
            }
            break;
        }
        case PGRES_PARTIAL_RESULT:
        case PGRES_FINAL_RESULT:
            TakeRows(CurrentResult(__LINE__), result, isPrepared);
            if (status == PGRES_PARTIAL_RESULT) {
                return;
            }
            break;
        case PGRES_NONFATAL_ERROR:
        case PGRES_FATAL_ERROR:
            if (isParameterArray) {
                // The last set's failure has its record already: the count stands for the array.
                SetCurrentRowCount(rowCount);
            } else {
                logAndThrowExecutionError(result, m_warningListener, false);
            }
            break;
        default:
            if (LogsAt(Kit::LOG_INFO)) {
                m_log->LogInfo(COMPONENT, CLASS_NAME, "Execute", "Unexpected execute status: %s ",
                               PQresStatus(status));
            }
            break;
        }
        AdvanceResult(result);
    }
}

// Hands the rows to the current result object, which takes the server result over.
void KQueryExecutor::TakeRows(Kit::IResult* current, KPGResult& result, bool isPrepared)
{
    // Rows for a statement the server described as returning none cannot be shown; they are
    // dropped with the result rather than handed to a row count.
    auto* resultSet = dynamic_cast<KPQResultSet*>(current);
    if (resultSet == nullptr) {
        if (LogsAt(Kit::LOG_INFO)) {
            m_log->LogInfo(COMPONENT, CLASS_NAME, "Execute", "Unexpected execute status: %s ",
                           PQresStatus(result.GetResultStatus()));
        }
        return;
    }
    resultSet->Initialize(result, !isPrepared);
    result = m_connection->CreateResult();
}

void KQueryExecutor::AdvanceResult(KPGResult& result)
{
    result.NextResult();
    if (result.HasResult() && result.GetResultStatus() == PGRES_NONFATAL_ERROR) {
        if (m_warningListener != nullptr) {
            m_warningListener->PostPreformattedWarning(Kit::DIAG_GENERAL_WARNING, result.GetResultErrorCode(),
                                                       ToWideText(ErrorText(result).c_str()));
        }
        result.NextResult();
    }
    m_results.Next();
}

Kit::IResult* KQueryExecutor::CurrentResult(int line)
{
    Kit::IResult* current = m_results.GetCurrentResult();
    if (current == nullptr) {
        throw ClientException(SOURCE_FILE, line, "Execute", "Client ResultSet is empty.");
    }
    return current;
}

void KQueryExecutor::SetCurrentRowCount(uint64_t rowCount)
{
    auto* current = dynamic_cast<KSimpleRowCountResult*>(m_results.GetCurrentResult());
    if (current != nullptr) {
        current->SetRowCount(rowCount);
    }
}

void KQueryExecutor::logAndThrowExecutionError(KPGResult& result, Kit::IWarningListener* listener, bool alwaysThrow)
{
    KPGResult failed = m_connection->CreateResult();
    failed = result;
    const std::string text = m_connection->GetErrorMessage();
    const char* sqlState = failed.GetResultErrorField('C');
    const char* nativeCode = failed.GetResultErrorField('V');
    const ExecStatusType status = failed.GetResultStatus();
    if (LogsAt(Kit::LOG_ERROR)) {
        m_log->LogError(COMPONENT, CLASS_NAME, "logAndThrowExecutionError", "Status: %d, AlwaysThrow: %s",
                        static_cast<int>(status), alwaysThrow ? "yes" : "no");
        m_log->LogError(COMPONENT, CLASS_NAME, "logAndThrowExecutionError",
                        "%s\n\t%s: %s (err code %s): %s\n\tLOCATION: %s, %s:%s, char %s\n\tDETAIL: %s HINT: %s "
                        "CONTEXT: %s",
                        text.c_str(), OrNull(failed.GetResultErrorField('S')), OrNull(sqlState),
                        nativeCode != nullptr ? nativeCode : "0", OrNull(failed.GetResultErrorField('M')),
                        OrNull(failed.GetResultErrorField('R')), OrNull(failed.GetResultErrorField('F')),
                        OrNull(failed.GetResultErrorField('L')), OrNull(failed.GetResultErrorField('P')),
                        OrNull(failed.GetResultErrorField('D')), OrNull(failed.GetResultErrorField('H')),
                        OrNull(failed.GetResultErrorField('W')));
    }
    const std::string shown = ErrorText(failed);
    const Kit::WString message = ToWideText(shown.c_str());
    if (status == PGRES_FATAL_ERROR || alwaysThrow) {
        if (sqlState != nullptr) {
            throw Kit::ErrorException(false, Kit::SQLState(sqlState), failed.GetResultErrorCode(), message);
        }
        throw m_connection->IsLost() ? LostConnectionError(shown) : ExecutionError(shown);
    }
    if (status != PGRES_NONFATAL_ERROR || listener == nullptr) {
        return;
    }
    if (sqlState != nullptr) {
        listener->PostPreformattedWarning(Kit::SQLState(sqlState), failed.GetResultErrorCode(), message);
    } else {
        listener->PostPreformattedWarning(Kit::DIAG_GENERAL_WARNING, UNKNOWN_WARNING_CODE, message);
    }
}

// Throws a client-side failure as HY000. A COPY LOCAL exchange that runs is told of it first, and
// then its answer is the text, unless COPY LOCAL is off or the text held several of them. Over a
// lost connection nothing is reported: the failure is 08S01 with the client library's text.
void KQueryExecutor::ThrowClientException(const ClientException& error)
{
    if (LogsAt(Kit::LOG_WARNING)) {
        m_log->LogWarning(COMPONENT, CLASS_NAME, "Execute", "ClientException: %s", error.what());
    }
    std::string text = error.message;
    bool keepChannel = false;
    // Outside an exchange the server would answer the report anyway, and the next statement
    // would read that answer as its own result.
    if (m_connection->GetCopyChannel() != nullptr && !m_connection->IsLost()) {
        if (m_connection->SendErrorMessage(error.file.c_str(), error.line, error.function.c_str(),
                                           error.message.c_str()) < 0) {
            text = "Unable to report error to Server: " + error.message;
        } else if (m_settings->m_disableCopyLocal || m_copyLocalCount >= 2) {
            keepChannel = true;
        } else {
            text = ErrorText(m_connection->ReadResult());
        }
    }
    if (!keepChannel) {
        m_connection->CloseCopyChannel();
    }
    m_settings->m_streamingExecutor = nullptr;
    if (m_connection->IsLost()) {
        const std::string reason = m_connection->GetErrorMessage();
        throw LostConnectionError(reason.empty() ? text : reason);
    }
    throw ExecutionError(text);
}

// A server failure of a COPY LOCAL step is HY000 with its text and native code; when the server
// then closed the connection, it is the server's SQLSTATE, or 08S01 without one.
void KQueryExecutor::ThrowServerException(ServerException& error)
{
    if (LogsAt(Kit::LOG_WARNING)) {
        m_log->LogWarning(COMPONENT, CLASS_NAME, "Execute", "ServerException: %s", error.getMessage());
    }
    // Owns the exception's result from here, whatever is thrown below.
    const std::string fallback = error.getMessage();
    const KPGDescribeResult failed(nullptr, error.result);
    error.result = nullptr;
    m_connection->ReadResult();
    m_connection->CloseCopyChannel();
    m_settings->m_streamingExecutor = nullptr;
    const int32_t nativeCode = failed.GetResultErrorCode();
    const Kit::WString message = ToWideText(failed.GetResultErrorText(fallback).c_str());
    const char* sqlState = failed.GetResultErrorField('C');
    if (sqlState != nullptr) {
        throw Kit::ErrorException(false, Kit::SQLState(sqlState), nativeCode, message);
    }
    if (m_connection->IsLost()) {
        throw LostConnectionError(failed.GetResultErrorMessage());
    }
    throw Kit::ErrorException(false, Kit::DIAG_GENERAL_ERROR, nativeCode, message);
}

} // namespace Kestova
