#pragma once

#include "IQueryExecutor.h"
#include "KPGDescribeResult.h"
#include "KPGResult.h"
#include "KResults.h"
#include "KSimpleRowCountResult.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ClientException;
class ServerException;

namespace Kit {
class ErrorException;
class ILogger;
class IStatement;
}

namespace Kestova {

class KPGConnection;
struct KSettings;

// What the server's description says a prepared statement is; it decides the result object the
// kit reads and the path Execute takes.
enum QueryKind : int32_t {
    // Not prepared as one statement: the text runs unprepared.
    QUERY_KIND_NONE,
    QUERY_KIND_OTHER,
    QUERY_KIND_SELECT,
    QUERY_KIND_INSERT,
    // An INSERT with parameters that runs as a native batch-insert stream.
    QUERY_KIND_STREAMING_INSERT,
    QUERY_KIND_COPY_LOCAL,
};

// Runs one statement text for the kit: prepared once per parameter set, unprepared for a text of
// several statements or a COPY LOCAL from client files, or as a batch-insert stream for a
// parameterised INSERT the server can load in bulk. It owns the results of its executions, and it
// alone turns the COPY LOCAL code's ClientException and ServerException into ErrorException.
class KQueryExecutor : public Kit::IQueryExecutor {
public:
    // The length of a pushed NULL piece.
    static constexpr int32_t NULL_PIECE_LENGTH = -1;

    // One piece of a parameter value supplied at execution (SQLPutData).
    struct PushedData {
        int16_t sqlType;
        // Bytes of server text; NULL_PIECE_LENGTH for a NULL, 0 for an empty piece.
        int32_t length;
        // Null when the piece has no bytes.
        std::unique_ptr<const char[]> text;
    };

    // The server text of one parameter set in the shape the client library sends it: per
    // parameter, its chunks in order (one for a bound value, the pushed pieces for data at
    // execution, none for NULL), which the server joins into the value.
    struct ParameterArrays {
        explicit ParameterArrays(const std::vector<uint64_t>& parameterTypes);

        std::vector<std::vector<const char*>> chunkTexts;
        // -1 for NULL.
        std::vector<int32_t> totalLengths;
        std::vector<int32_t> chunkCounts;
        std::vector<std::vector<int32_t>> chunkLengths;
        std::vector<uint64_t> types;
        // The text a conversion allocated for a parameter, kept until the parameter is converted
        // again or the arrays go.
        std::vector<std::unique_ptr<const char[]>> ownedTexts;
    };

    // What the prepared path hands the client library per execution: the arrays and, per
    // parameter, its chunk texts and chunk lengths. Kept from one execution to the next, so that
    // a re-execution allocates nothing for them.
    struct PreparedBuffers {
        explicit PreparedBuffers(const std::vector<uint64_t>& parameterTypes);
        // Drops the texts conversions allocated, once the execution no longer needs them.
        void ReleaseTexts();

        ParameterArrays arrays;
        std::vector<const char*> values;
        std::vector<const int*> chunkLengths;
        std::vector<int> formats;
        std::vector<Kit::IParameterSource*> sources;
    };

    // The executor of query (the translated text) for statement on the connection whose settings
    // (and client-library wrapper) are given. Not prepared until InitializePreparedExecutor.
    KQueryExecutor(Kit::IStatement* statement, KSettings* settings, std::string query);
    // Ends the connection's open batch-insert stream (whichever executor it belongs to) and closes
    // the prepared plan on the server, unless Retire did.
    ~KQueryExecutor() override;

    KQueryExecutor(const KQueryExecutor&) = delete;
    KQueryExecutor& operator=(const KQueryExecutor&) = delete;

    // May come from another thread while Execute runs: only sends the server a cancel request.
    void CancelExecute() override;
    void ClearCancel() override;
    void PopulateParameters(Kit::IParameterManager* manager) override;
    void PushParamData(uint64_t parameterSetNumber, Kit::IParameterSource* source) override;
    void FinalizePushedParamData() override;
    void Execute(Kit::IWarningListener* listener, Kit::IParameterSetIter* inputParameterSets,
                 Kit::IParameterSetIter* outputParameterSets, Kit::IParameterSetStatusSet* statuses) override;
    Kit::IResults* GetResults() override;
    uint16_t GetNumParams() override;

    // Ends what its text holds on the connection, as the destructor does, and forgets everything
    // else of the text, keeping only storage, so that the executor can serve another text of its
    // statement (Reuse) as a new one would.
    void Retire() noexcept;
    // A retired executor takes query as a new executor would.
    void Reuse(std::string query);

    // The name the statement was prepared under on the server; closed when the executor goes.
    void SetPlanName(std::string_view planName) { m_planName.assign(planName); }
    const std::string& GetPlanName() const { return m_planName; }
    // Leaves preparing to Execute, which prepares, describes and runs the statement in one exchange
    // with the server. Only for a direct execution of a single statement without parameters.
    void PrepareWithExecution() { m_preparesOnExecute = true; }
    // The one failure of preparing that a direct execution passes over by running the text
    // unprepared: the server saying the statement cannot be prepared.
    static bool CannotBePrepared(const Kit::ErrorException& error);
    // Whether a direct execution that may pass over a failure of preparing does so for error;
    // logs which.
    static bool PassesOverFailedPrepare(const Kit::ErrorException& error, bool mayPassOver, Kit::ILogger* log);
    // Classifies the statement from the server's description of it (taken over), records its
    // parameters and creates the result object the kit reads. Called at most once.
    void InitializePreparedExecutor(KPGDescribeResult& description);

    QueryKind GetQueryKind() const { return m_queryKind; }
    // The text sent to the server: for a batch-insert stream, the server's load command.
    const std::string& GetQuery() const { return m_query; }

    // Ends this executor's batch-insert stream and hands back the statement's final result; an
    // empty result when the connection's stream is not this executor's.
    KPGResult FinishStreamingExecution();
    // Ends this executor's open stream before another operation of the connection uses it. A
    // failure drops the stream all the same and is thrown as ErrorException with the server's
    // SQLSTATE, or 08S01 when the connection was lost on the way.
    void EndStream();

private:
    enum class Path { SIMPLE, PREPARED, STREAM };

    static bool IsResultSetCommand(const char* command);
    // The row count of a statement the server describes by its command name.
    static std::unique_ptr<KSimpleRowCountResult> MakeRowCountResult(const char* command);
    void PromoteToStream(const char* streamingCommand);
    bool IsDirectBatchInsert() const;
    // What the text holds on the connection goes: the open stream and the plan.
    void EndOnConnection() noexcept;
    void FinishAnyStream() noexcept;
    // Every member that belongs to one text back to where a new executor starts.
    void ForgetText() noexcept;

    // Converts the next parameter set (setNumber counts the sets, from 1) into server text. True
    // when the set failed: the error was posted as a warning and, with rejectedRows (the stream),
    // the set recorded there, else (prepared path) its status set to error. The texts stay valid
    // until the next call with the same arrays; nothing needs releasing.
    bool ProcessParams(uint64_t& setNumber, const std::vector<Kit::IParameterSource*>& sources,
                       ParameterArrays& arrays, std::vector<int64_t>* rejectedRows = nullptr);
    void ProcessPushedParam(uint64_t setNumber, int parameter, ParameterArrays& arrays);
    void ProcessBoundParam(Kit::IParameterSource* source, int parameter, ParameterArrays& arrays);
    void HandlePreparedParamException(const Kit::ErrorException& error, uint64_t setNumber);
    void PostParamWarning(const Kit::ErrorException& error);
    void PostSetError(const KPGResult& result);
    // The text an application is shown for a failed result.
    std::string ErrorText(const KPGDescribeResult& result) const;

    // The preparation PrepareWithExecution left to Execute.
    void PrepareOnExecute();
    // The three execution paths.
    Path ChoosePath() const;
    void RunPath(Path path, uint64_t& rowCount, bool& isParameterArray, KPGResult& result);
    void ExecutePrepared(uint64_t& rowCount, bool& isParameterArray, KPGResult& result);
    bool RecordSetOutcome(KPGResult& result, uint64_t setNumber, bool hasSet);
    // Throws the loss of the connection that the set just run met (its result), after the
    // statuses of the sets whose work went with the session.
    void FailWithLostConnection(KPGResult& result, bool hasSet);
    void SetSetStatus(Kit::DSIParamSetStatus status, bool hasSet);
    void ExecuteSimple(KPGResult& result);
    void ExecuteStream(uint64_t& rowCount);
    // Opens the connection's batch-insert (or COPY LOCAL) stream with m_query.
    void BeginStreamingExecution(Kit::IWarningListener* listener);

    // Fills the result objects from the server's results of one execution.
    void ReadResults(KPGResult& result, uint64_t rowCount, bool isParameterArray, bool isPrepared);
    void TakeRows(Kit::IResult* current, KPGResult& result, bool isPrepared);
    void AdvanceResult(KPGResult& result);
    Kit::IResult* CurrentResult(int line);
    void SetCurrentRowCount(uint64_t rowCount);
    // Logs the failed result (taken over), then throws it as an error, or posts it as a warning
    // when it is not fatal and alwaysThrow is false.
    void logAndThrowExecutionError(KPGResult& result, Kit::IWarningListener* listener, bool alwaysThrow);

    // Turn the COPY LOCAL code's exceptions into ErrorException.
    [[noreturn]] void ThrowClientException(const ClientException& error);
    [[noreturn]] void ThrowServerException(ServerException& error);

    bool IsAutocommitOn() const;
    bool LogsAt(int level) const;
    void LogEntrance(const char* function) const;

    Kit::ILogger* m_log;
    int32_t m_numParams;
    std::vector<uint64_t> m_paramTypes;
    Kit::IStatement* m_statement;
    // The connection's wrapper and, holding it, its settings; neither owned.
    KPGConnection* m_connection;
    KSettings* m_settings;
    // The rest belongs to the text; ForgetText resets all of it.
    KResults m_results;
    QueryKind m_queryKind;
    std::string m_query;
    std::string m_planName;
    KPGDescribeResult m_describeResult;
    // Made by the first execution on the prepared path, for the parameters' types.
    std::optional<PreparedBuffers> m_preparedBuffers;
    // By parameter-set number (from 1), per parameter, the pieces pushed so far.
    std::map<uint64_t, std::vector<std::vector<PushedData>>> m_pushedData;
    // Prepared by the first Execute; see PrepareWithExecution.
    bool m_preparesOnExecute;
    // The server received the first execution with the prepare: its results wait on the connection.
    bool m_executionSent;
    bool m_isStreaming;
    // Rows the server received over the open stream in earlier executions.
    uint64_t m_streamRowOffset;
    int32_t m_copyLocalCount;
    // The open stream carries the client's own rows, so the client must end the load.
    bool m_endOfLoadNeeded;

    // Valid while Execute runs.
    Kit::IWarningListener* m_warningListener;
    Kit::IParameterSetIter* m_inputParamSets;
    Kit::IParameterSetIter* m_outputParamSets;
    Kit::IParameterSetStatusSet* m_paramSetStatus;
    // Prepared path: the sets that failed before reaching the server; stream: see ExecuteStream.
    int64_t m_rowCounter;

    // Retire let go of the text; nothing is left for the destructor to end.
    bool m_retired;
};

} // namespace Kestova
