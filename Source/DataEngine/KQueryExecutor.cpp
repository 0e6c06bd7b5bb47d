// The query executor's set-up and parameters: classification from the server's description,
// parameter descriptions for the kit, data supplied at execution, and the conversion of one
// parameter set into server text.

#include "KQueryExecutor.h"

#include "AttributeData.h"
#include "DSIConnPropertyKey.h"
#include "ErrorException.h"
#include "Errors/ClientException.h"
#include "IConnection.h"
#include "ILogger.h"
#include "IStatement.h"
#include "KPQResultSet.h"
#include "KSettings.h"
#include "KSimpleRowCountResult.h"
#include "KTypeUtilities.h"

#include <sqlext.h>

#include <cstring>

namespace Kestova {

namespace {

constexpr char COMPONENT[] = "Kestova";
constexpr char CLASS_NAME[] = "KQueryExecutor";
// The source file a ClientException names to the server.
constexpr char SOURCE_FILE[] = "DataEngine/KQueryExecutor";

// The statement attribute that asks for the DIRECT load option of batch-insert streams.
constexpr int32_t DIRECT_BATCH_INSERT_ATTRIBUTE = 12004;
// Bigint: described as NUMERIC to a client that identifies itself as "Microsoft Jet".
constexpr uint64_t JET_NUMERIC_OID = 6;

bool StartsWith(const char* text, const char* prefix)
{
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void ReplaceEnd(std::string& text, const std::string& suffix, const std::string& replacement)
{
    text.replace(text.size() - suffix.size(), suffix.size(), replacement);
}

} // namespace

bool KQueryExecutor::IsResultSetCommand(const char* command)
{
    return StartsWith(command, "SELECT") || StartsWith(command, "SHOW") || StartsWith(command, "EXPLAIN");
}

std::unique_ptr<KSimpleRowCountResult> KQueryExecutor::MakeRowCountResult(const char* command)
{
    auto result = std::make_unique<KSimpleRowCountResult>(Kit::DSI_ROW_COUNT_UNKNOWN);
    result->SetSearchedChange(StartsWith(command, "UPDATE") || StartsWith(command, "DELETE"));
    return result;
}

KQueryExecutor::ParameterArrays::ParameterArrays(const std::vector<uint64_t>& parameterTypes)
    : chunkTexts(parameterTypes.size()), totalLengths(parameterTypes.size(), 0),
      chunkCounts(parameterTypes.size(), 0), chunkLengths(parameterTypes.size()), types(parameterTypes),
      ownedTexts(parameterTypes.size())
{
}

KQueryExecutor::PreparedBuffers::PreparedBuffers(const std::vector<uint64_t>& parameterTypes)
    : arrays(parameterTypes), values(parameterTypes.size()), chunkLengths(parameterTypes.size()),
      formats(parameterTypes.size(), 0)
{
}

void KQueryExecutor::PreparedBuffers::ReleaseTexts()
{
    for (std::unique_ptr<const char[]>& text : arrays.ownedTexts) {
        text.reset();
    }
}

KQueryExecutor::KQueryExecutor(Kit::IStatement* statement, KSettings* settings, std::string query)
    : m_log(statement->GetLog()), m_statement(statement), m_connection(&settings->m_pgConnection),
      m_settings(settings), m_describeResult(nullptr, nullptr)
{
    ForgetText();
    Reuse(std::move(query));
}

KQueryExecutor::~KQueryExecutor()
{
    if (!m_retired) {
        EndOnConnection();
    }
}

void KQueryExecutor::Retire() noexcept
{
    EndOnConnection();
    ForgetText();
    m_retired = true;
}

void KQueryExecutor::Reuse(std::string query)
{
    m_query = std::move(query);
    m_retired = false;
    LogEntrance("KQueryExecutor");
}

void KQueryExecutor::EndOnConnection() noexcept
{
    FinishAnyStream();
    if (!m_planName.empty()) {
        m_connection->SendClosePrepared(m_planName);
    }
}

// Containers are emptied rather than replaced, so that the next text reuses their storage. The
// parameter buffers stay: an execution fills them afresh, and another text keeps them only for
// parameters of the same types.
void KQueryExecutor::ForgetText() noexcept
{
    m_results.Clear();
    m_numParams = 0;
    m_paramTypes.clear();
    m_queryKind = QUERY_KIND_NONE;
    m_query.clear();
    m_planName.clear();
    m_describeResult.Clear();
    m_pushedData.clear();
    m_preparesOnExecute = false;
    m_executionSent = false;
    m_isStreaming = false;
    m_streamRowOffset = 0;
    m_copyLocalCount = 0;
    m_endOfLoadNeeded = false;
    m_warningListener = nullptr;
    m_inputParamSets = nullptr;
    m_outputParamSets = nullptr;
    m_paramSetStatus = nullptr;
    m_rowCounter = 0;
}

// A destructor must not throw: a failure to end the stream is logged, and the connection is left
// without a stream.
void KQueryExecutor::FinishAnyStream() noexcept
{
    KQueryExecutor* streaming = m_settings->m_streamingExecutor;
    if (streaming == nullptr) {
        return;
    }
    try {
        streaming->EndStream();
    } catch (const Kit::ErrorException& error) {
        if (LogsAt(Kit::LOG_WARNING)) {
            const Kit::WString& text =
                error.HasMessageParams() ? error.GetMessageParams().front() : error.GetMessageKeyOrText();
            m_log->LogWarning(COMPONENT, CLASS_NAME, "~KQueryExecutor", "Error finishing streaming execution: %s",
                              text.GetAsAnsiString().c_str());
        }
    } catch (...) {
        if (LogsAt(Kit::LOG_ERROR)) {
            m_log->LogError(COMPONENT, CLASS_NAME, "~KQueryExecutor", "Error finishing streaming execution");
        }
        m_connection->CloseCopyChannel();
        m_settings->m_streamingExecutor = nullptr;
    }
}

void KQueryExecutor::CancelExecute()
{
    LogEntrance("CancelExecute");
    // A COPY LOCAL waiting on a client file hears nothing of the server: it is stopped as well,
    // even when the server cannot be asked, but after the request has gone, so that the request
    // cannot reach what the stopped load runs next.
    try {
        m_connection->Cancel();
    } catch (...) {
        m_connection->CancelCopy();
        throw;
    }
    m_connection->CancelCopy();
}

void KQueryExecutor::ClearCancel()
{
    LogEntrance("ClearCancel");
    m_connection->ClearCopyCancel();
}

uint16_t KQueryExecutor::GetNumParams()
{
    LogEntrance("GetNumParams");
    return static_cast<uint16_t>(m_numParams);
}

void KQueryExecutor::InitializePreparedExecutor(KPGDescribeResult& description)
{
    LogEntrance("InitializePreparedExecutor");
    m_describeResult = description;
    m_isStreaming = false;
    m_numParams = m_describeResult.GetNumberOfParameters();
    for (int i = 0; i < m_numParams; ++i) {
        m_paramTypes.push_back(m_describeResult.GetParameterType(i));
    }
    // Buffers an earlier text left serve parameters of the same types.
    if (m_preparedBuffers && m_preparedBuffers->arrays.types != m_paramTypes) {
        m_preparedBuffers.reset();
    }

    const char* command = m_describeResult.GetCommandDescripton(0);
    if (IsResultSetCommand(command)) {
        m_results.AddResultSet(m_statement).SetupColumns(m_describeResult);
        m_queryKind = QUERY_KIND_SELECT;
        return;
    }
    m_results.AddResult(MakeRowCountResult(command));
    m_queryKind = StartsWith(command, "INSERT")       ? QUERY_KIND_INSERT
                  : StartsWith(command, "COPY_LOCAL") ? QUERY_KIND_COPY_LOCAL
                                                      : QUERY_KIND_OTHER;
    PromoteToStream(m_describeResult.GetStreamingCommand(0));
}

// An INSERT with parameters that the server offers to load in bulk runs as a batch-insert stream.
void KQueryExecutor::PromoteToStream(const char* streamingCommand)
{
    if (streamingCommand == nullptr || *streamingCommand == '\0') {
        return;
    }
    if (m_queryKind != QUERY_KIND_INSERT || m_numParams < 1 || m_settings->m_disableCopyLocal) {
        if (LogsAt(Kit::LOG_INFO)) {
            m_log->LogInfo(COMPONENT, CLASS_NAME, "InitializePreparedExecutor", "can't promote to streaming: %s",
                           streamingCommand);
        }
        return;
    }
    m_query = streamingCommand;
    if (IsDirectBatchInsert()) {
        if (EndsWith(m_query, "AUTO")) {
            ReplaceEnd(m_query, "AUTO", "DIRECT");
        } else if (EndsWith(m_query, "AUTO NO COMMIT")) {
            ReplaceEnd(m_query, "AUTO NO COMMIT", "DIRECT NO COMMIT");
        }
    }
    m_queryKind = QUERY_KIND_STREAMING_INSERT;
    m_isStreaming = true;
}

bool KQueryExecutor::IsDirectBatchInsert() const
{
    if (m_settings->m_directBatchInsert) {
        return true;
    }
    const Kit::AttributeData* attribute = m_statement->GetCustomProperty(DIRECT_BATCH_INSERT_ATTRIBUTE);
    return attribute != nullptr && attribute->GetUInt32Value() == 1;
}

void KQueryExecutor::PopulateParameters(Kit::IParameterManager* manager)
{
    LogEntrance("PopulateParameters");
    for (int i = 0; i < m_numParams; ++i) {
        Kit::IParameterSource* source = manager->RegisterParameter(static_cast<uint16_t>(i + 1));
        const int32_t typeModifier = m_describeResult.GetParameterTypeModifier(i);
        const bool isJetNumeric = m_settings->m_isJetClient && m_paramTypes[i] == JET_NUMERIC_OID;
        int16_t sqlType = SQL_NUMERIC;
        if (!isJetNumeric) {
            sqlType = KTypeUtilities::GetSqlTypeID(m_paramTypes[i], m_settings->m_columnsAsChar);
            if (sqlType == SQL_INTERVAL) {
                sqlType = KTypeUtilities::GetConcreteIntervalSqlType(typeModifier);
            }
        }
        source->SetNullable(m_describeResult.GetParameterNullable(i) ? Kit::DSI_NO_NULLS : Kit::DSI_NULLABLE);
        source->SetSQLType(sqlType);
        source->SetParameterType(Kit::DSI_PARAM_INPUT);
        source->SetUnsigned(false);
        if (!isJetNumeric) {
            KTypeUtilities::SetMetadata(*source, typeModifier);
        }
    }
}

void KQueryExecutor::PushParamData(uint64_t parameterSetNumber, Kit::IParameterSource* source)
{
    LogEntrance("PushParamData");
    PushedData piece{source->GetSqlType(), NULL_PIECE_LENGTH, nullptr};
    Kit::SqlData* value = source->GetInputSqlData();
    // A NULL piece keeps no bytes, so a parameter pushed only as NULL goes as NULL; converting it
    // would send whatever the value held before.
    if (value == nullptr || !value->IsNull()) {
        const char* text = nullptr;
        if (KTypeUtilities::Stringify(value, &text, &piece.length, m_settings->m_noInputStringConversion)) {
            piece.text.reset(text);
        } else if (piece.length > 0) {
            // The text lives in the kit's value, which the next piece overwrites.
            char* copy = new char[piece.length];
            std::memcpy(copy, text, static_cast<size_t>(piece.length));
            piece.text.reset(copy);
        }
    }
    std::vector<std::vector<PushedData>>& set = m_pushedData[parameterSetNumber];
    if (set.empty()) {
        set.resize(static_cast<size_t>(m_numParams));
    }
    set.at(static_cast<size_t>(source->GetParameterNumber()) - 1).push_back(std::move(piece));
}

void KQueryExecutor::FinalizePushedParamData() { LogEntrance("FinalizePushedParamData"); }

bool KQueryExecutor::ProcessParams(uint64_t& setNumber, const std::vector<Kit::IParameterSource*>& sources,
                                   ParameterArrays& arrays, std::vector<int64_t>* rejectedRows)
{
    ++setNumber;
    for (int i = 0; i < m_numParams; ++i) {
        arrays.chunkTexts[i].clear();
        arrays.chunkLengths[i].clear();
        arrays.totalLengths[i] = 0;
        arrays.chunkCounts[i] = 0;
        arrays.ownedTexts[i].reset();
        try {
            if (sources[i]->IsPushedValue()) {
                ProcessPushedParam(setNumber, i, arrays);
            } else {
                ProcessBoundParam(sources[i], i, arrays);
            }
        } catch (const Kit::ErrorException& error) {
            // The value cannot become server text: this set fails, the others go on.
            if (rejectedRows != nullptr) {
                PostParamWarning(error);
                rejectedRows->push_back(m_rowCounter);
            } else {
                HandlePreparedParamException(error, setNumber);
            }
            return true;
        }
    }
    return false;
}

// The pieces pushed for the parameter go as its chunks; empty pieces are left out. A parameter
// pushed only as NULL (or not at all) goes as NULL; one whose pieces were all empty goes as one
// empty chunk, the empty value.
void KQueryExecutor::ProcessPushedParam(uint64_t setNumber, int parameter, ParameterArrays& arrays)
{
    bool given = false;
    const auto set = m_pushedData.find(setNumber);
    if (set != m_pushedData.end()) {
        for (const PushedData& piece : set->second[parameter]) {
            given = given || piece.length != NULL_PIECE_LENGTH;
            if (piece.length <= 0) {
                continue;
            }
            arrays.chunkTexts[parameter].push_back(piece.text.get());
            arrays.chunkLengths[parameter].push_back(piece.length);
            arrays.totalLengths[parameter] += piece.length;
        }
    }
    if (given && arrays.chunkTexts[parameter].empty()) {
        arrays.chunkTexts[parameter].push_back("");
        arrays.chunkLengths[parameter].push_back(0);
    }
    arrays.chunkCounts[parameter] = static_cast<int32_t>(arrays.chunkTexts[parameter].size());
}

void KQueryExecutor::ProcessBoundParam(Kit::IParameterSource* source, int parameter, ParameterArrays& arrays)
{
    source->IsInputDefaultValue();
    Kit::SqlData* value = source->GetInputSqlData();
    if (value != nullptr && value->IsNull()) {
        arrays.totalLengths[parameter] = -1;
        if (m_settings->m_enforceBatchInsertNullConstraints && source->IsNullable() == Kit::DSI_NO_NULLS) {
            throw ClientException(SOURCE_FILE, __LINE__, "ProcessParams",
                                  "Could not COPY due to NULL values inserted in columns with NOT NULL constraint '");
        }
        return;
    }
    const char* text = nullptr;
    int32_t length = 0;
    if (KTypeUtilities::Stringify(value, &text, &length, m_settings->m_noInputStringConversion)) {
        arrays.ownedTexts[parameter].reset(text);
    }
    arrays.chunkTexts[parameter].push_back(text);
    arrays.chunkLengths[parameter].push_back(length);
    arrays.totalLengths[parameter] = length;
    arrays.chunkCounts[parameter] = 1;
    if (LogsAt(Kit::LOG_DEBUG)) {
        m_log->LogDebug(COMPONENT, CLASS_NAME, "ProcessParams", "sqltype=%d, Oidtype=%llu, Len=%d",
                        source->GetSqlType(), static_cast<unsigned long long>(arrays.types[parameter]), length);
    }
}

void KQueryExecutor::HandlePreparedParamException(const Kit::ErrorException& error, uint64_t setNumber)
{
    ++m_rowCounter;
    if (m_paramSetStatus != nullptr) {
        m_paramSetStatus->SetStatus(m_inputParamSets->GetParameterSetIndex(), Kit::DSI_PARAM_SET_ERROR);
    }
    if (LogsAt(Kit::LOG_INFO)) {
        m_log->LogInfo(COMPONENT, CLASS_NAME, "Execute", "Error for row %u: %s", static_cast<unsigned>(setNumber),
                       m_connection->GetErrorMessage().c_str());
    }
    PostParamWarning(error);
}

void KQueryExecutor::PostParamWarning(const Kit::ErrorException& error)
{
    if (m_warningListener == nullptr) {
        return;
    }
    // The set failed: its record is an error under the conversion's own state, not a warning.
    if (error.HasCustomState()) {
        m_warningListener->PostWarning(error, error.GetCustomState());
    } else {
        m_warningListener->PostWarning(error, error.GetStateKey());
    }
}

bool KQueryExecutor::IsAutocommitOn() const
{
    const Kit::AttributeData* autocommit =
        m_statement->GetParentConnection()->GetProperty(Kit::DSI_CONN_AUTOCOMMIT);
    return autocommit != nullptr && autocommit->GetUInt32Value() == 1;
}

bool KQueryExecutor::LogsAt(int level) const { return m_log != nullptr && m_log->GetLogLevel() >= level; }

void KQueryExecutor::LogEntrance(const char* function) const
{
    if (m_log != nullptr) {
        m_log->LogFunctionEntrance(COMPONENT, CLASS_NAME, function);
    }
}

} // namespace Kestova
