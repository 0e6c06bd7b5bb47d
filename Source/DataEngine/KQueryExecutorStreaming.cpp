// The batch-insert stream: a parameterised INSERT that the server can load in bulk sends its
// parameter sets as rows of the server's native binary load format over a COPY LOCAL stream. The
// stream stays open across executions while autocommit is off, so that several executions feed
// one load; the server numbers the rows it rejects over the whole stream.

#include "KQueryExecutor.h"

#include "Bulkload/Bulkload.h"
#include "Bulkload/Connection.h"
#include "ErrorException.h"
#include "ILogger.h"
#include "IParameterSet.h"
#include "IParameterSetIter.h"
#include "IParameterSetStatusSet.h"
#include "IWarningListener.h"
#include "Errors/ClientException.h"
#include "Errors/ServerException.h"
#include "KConstants.h"
#include "KNativeRowWriter.h"
#include "KPGConnection.h"
#include "KRejectedRows.h"
#include "KSettings.h"
#include "NeverDestroyed.h"

#include <string>
#include <vector>

namespace Kestova {

namespace {

const char kComponent[] = "Kestova";
const char kClass[] = "KQueryExecutor";

const Kit::WString& StreamingErrorKey()
{
    static const Kit::NeverDestroyed<Kit::WString> key("KStreamingError");
    return *key;
}

[[noreturn]] void ThrowStreamingError(const std::string& text)
{
    throw Kit::ErrorException(Kit::DIAG_GENERAL_ERROR, K_COMPONENT_ID, StreamingErrorKey(), {Kit::WString(text)});
}

Kit::ErrorException OversizedRowWarning(uint64_t size, uint64_t limit)
{
    return Kit::ErrorException(Kit::DIAG_GENERAL_ERROR, K_COMPONENT_ID, K_EXECUTION_ERROR_MSGID(),
                               {Kit::WString("Row of " + std::to_string(size) +
                                             " bytes exceeds the batch insert limit of " + std::to_string(limit) +
                                             " bytes")});
}

} // namespace

void KQueryExecutor::BeginStreamingExecution(Kit::IWarningListener* listener)
{
    if (m_log) {
        m_log->LogFunctionEntrance(kComponent, kClass, "BeginStreamingExecution");
    }
    if (m_settings->m_streamingExecutor) {
        ThrowStreamingError("Connection is already streaming");
    }
    KPGResult result = m_connection->ExecuteLarge(m_query);
    if (result.GetResultStatus() != PGRES_COPY_MESSAGE) {
        logAndThrowExecutionError(result, listener, true);
    }
    KPGResult& copyResult = m_connection->GetCopyResult();
    copyResult = result;
    // A batch insert names no client files, whatever its load command says; a COPY LOCAL may
    // reach only the files its own text names.
    m_connection->OpenCopyChannel(m_isStreaming ? std::string() : m_query);
    m_settings->m_streamingExecutor = this;

    std::string failure;
    try {
        Protocol::Connection* channel = m_connection->GetCopyChannel();
        Protocol::VerifyLoadFiles request;
        channel->readMessage(request, copyResult.GetResultLength());
        const Protocol::VerifyLoadFiles answer = Protocol::Bulkload::verifyFiles(request);
        // No files: the rows come from the client, which must end the load itself.
        m_endOfLoadNeeded = answer.files.empty();
        if (LogsAt(Kit::LOG_INFO)) {
            m_log->LogInfo(kComponent, kClass, "BeginStreamingExecution", "Sending load files message");
        }
        channel->sendMessage(answer);
        m_streamRowOffset = 0;
        return;
    } catch (const ClientException& error) {
        if (m_connection->SendErrorMessage(error.file.c_str(), error.line, error.function.c_str(),
                                           error.message.c_str()) < 0) {
            failure = "Unable to report error to Server: " + std::string(error.what());
        } else {
            failure = m_connection->ReadResult().GetResultErrorMessage();
        }
    } catch (ServerException& error) {
        failure = error.getMessage();
        PQclear(error.result);
    }
    m_connection->CloseCopyChannel();
    m_settings->m_streamingExecutor = nullptr;
    ThrowStreamingError(failure);
}

void KQueryExecutor::ExecuteStream(uint64_t& rowCount)
{
    if (m_log) {
        m_log->LogFunctionEntrance(kComponent, kClass, "ExecuteStream");
    }
    m_rowCounter = 1;
    ParameterArrays arrays(m_paramTypes);
    std::vector<int64_t> clientRejected;
    std::vector<int64_t> serverRejected;
    uint64_t setNumber = 0;
    Protocol::ByteBuffer row(Protocol::ByteBuffer::kStandardCapacity, Protocol::ByteBuffer::kStandardMaxCapacity);

    const bool headerDue = m_settings->m_streamingExecutor != this;
    if (headerDue) {
        BeginStreamingExecution(m_warningListener);
        int32_t length = 0;
        if (m_connection->GetCopyChannel()->recvMessage(length) != MessageType::InitiateStdinLoad) {
            m_connection->CloseCopyChannel();
            m_settings->m_streamingExecutor = nullptr;
            ThrowStreamingError("Protocol Error, unknown message type");
        }
        if (LogsAt(Kit::LOG_INFO)) {
            m_log->LogInfo(kComponent, kClass, "Execute", "Received STDIN initiate message");
        }
        Protocol::InitiateStdinLoad initiate;
        m_connection->GetCopyChannel()->readMessage(initiate, length);
    }
    Protocol::Connection* channel = m_connection->GetCopyChannel();

    std::vector<Kit::IParameterSource*> sources;
    m_inputParamSets->GetParameterSet()->GetParamSources(sources);
    const KNativeRowWriter writer(static_cast<uint16_t>(m_numParams));
    if (headerDue) {
        writer.WriteHeader(row);
        if (LogsAt(Kit::LOG_INFO)) {
            m_log->LogInfo(kComponent, kClass, "ExecuteStream", "Sending header for %d parameters", m_numParams);
        }
        channel->sendData(row);
        row.reset();
    }

    for (;;) {
        bool more = false;
        try {
            more = m_inputParamSets->Next();
        } catch (const Kit::ErrorException&) {
            // The kit could not produce the application's next set: the load ends with the rows sent.
            FinishStreamingExecution();
            throw;
        }
        if (!more) {
            break;
        }
        const bool failed = ProcessParams(setNumber, sources, arrays, &clientRejected);
        ++m_rowCounter;
        if (failed) {
            continue;
        }
        const uint64_t size = writer.RowSize(arrays.totalLengths.data(), arrays.chunkCounts.data());
        if (size > row.maxCapacity) {
            // Refused like a value that cannot be converted: the other rows go on.
            clientRejected.push_back(static_cast<int64_t>(setNumber));
            if (m_warningListener) {
                m_warningListener->PostWarning(OversizedRowWarning(size, row.maxCapacity), Kit::DIAG_GENERAL_ERROR);
            }
            continue;
        }
        writer.BeginRow(row, arrays.totalLengths.data(), arrays.chunkCounts.data());
        for (int32_t i = 0; i < m_numParams; ++i) {
            if (arrays.chunkCounts[i] <= 0) {
                continue;
            }
            KNativeRowWriter::AppendValueLength(row, arrays.totalLengths[i]);
            for (int32_t chunk = 0; chunk < arrays.chunkCounts[i]; ++chunk) {
                KNativeRowWriter::AppendBytes(row, arrays.chunkTexts[i][chunk], arrays.chunkLengths[i][chunk]);
            }
        }
        channel->sendData(row);
        row.reset();
    }

    channel->sendMessage(Protocol::EndOfBatch());
    int32_t length = 0;
    while (channel->recvMessage(length) != MessageType::EndofBatch) {
        Protocol::WriteFile rejected;
        channel->readMessage(rejected, length);
        const uint64_t leftover = ReadRejectedRowNumbers(rejected.data, serverRejected);
        if (leftover > 0 && LogsAt(Kit::LOG_WARNING)) {
            m_log->LogWarning(kComponent, kClass, "ExecuteStream",
                              "Ignored %llu bytes after the last whole rejected row number",
                              static_cast<unsigned long long>(leftover));
        }
    }

    const std::vector<KRowOutcome> outcomes =
        ClassifyBatchRows(setNumber, clientRejected, serverRejected, m_streamRowOffset);
    uint64_t accepted = 0;
    for (uint64_t set = 1; set <= outcomes.size(); ++set) {
        switch (outcomes[set - 1]) {
        case KRowOutcome::Accepted:
            ++accepted;
            m_paramSetStatus->SetStatus(set, Kit::DSI_PARAM_SET_SUCCESS);
            break;
        case KRowOutcome::ClientRejected:
            m_paramSetStatus->SetStatus(set, Kit::DSI_PARAM_SET_ERROR);
            break;
        case KRowOutcome::ServerRejected:
            m_paramSetStatus->SetStatus(set, Kit::DSI_PARAM_SET_ERROR);
            if (m_warningListener) {
                // The load reports row numbers only: the reason is in the server's log.
                m_warningListener->PostPreformattedWarning(
                    Kit::DIAG_GENERAL_ERROR, 0,
                    Kit::WString("Row rejected by server; the batch insert does not report why, see the server log"),
                    static_cast<int64_t>(set));
            }
            break;
        }
    }
    rowCount += accepted;
    m_rowCounter = static_cast<int64_t>(clientRejected.size());
    // The rows the server received in this execution; its numbers count on from them.
    m_streamRowOffset += setNumber - clientRejected.size();
    channel->finishMessage(MessageType::EndofBatch, length);

    if (IsAutocommitOn()) {
        if (LogsAt(Kit::LOG_TRACE)) {
            m_log->LogTrace(kComponent, kClass, "ExecuteStream", "AUTOCOMMIT property on, finishing COPY");
        }
        try {
            FinishStreamingExecution();
        } catch (...) {
            // The load failed as a whole at its end, on the server or with the connection: none
            // of the rows it accepted is stored.
            for (uint64_t set = 1; set <= outcomes.size(); ++set) {
                m_paramSetStatus->SetStatus(set, Kit::DSI_PARAM_SET_ERROR);
            }
            throw;
        }
    } else if (LogsAt(Kit::LOG_TRACE)) {
        m_log->LogTrace(kComponent, kClass, "ExecuteStream", "AUTOCOMMIT property is off, leaving COPY running");
    }
}

void KQueryExecutor::EndStream()
{
    // The handlers drop the channel and the stream, so that no later operation repeats the failed
    // end of load, and release the server's failed result.
    try {
        FinishStreamingExecution();
    } catch (const ClientException& error) {
        ThrowClientException(error);
    } catch (ServerException& error) {
        ThrowServerException(error);
    }
}

KPGResult KQueryExecutor::FinishStreamingExecution()
{
    if (m_log) {
        m_log->LogFunctionEntrance(kComponent, kClass, "FinishStreamingExecution");
    }
    if (m_settings->m_streamingExecutor != this) {
        if (LogsAt(Kit::LOG_ERROR)) {
            m_log->LogError(kComponent, kClass, "FinishStreamingExecution", "Connection is not streaming");
        }
        return KPGResult(nullptr, nullptr);
    }
    if (LogsAt(Kit::LOG_INFO)) {
        m_log->LogInfo(kComponent, kClass, "FinishStreamingExecution", "Sending end of load message");
    }
    if (m_endOfLoadNeeded) {
        m_connection->GetCopyChannel()->sendMessage(Protocol::EndOfLoad());
        // The copy result becomes the server's final answer.
        m_connection->WaitForCopyResult();
    }
    if (LogsAt(Kit::LOG_INFO)) {
        m_log->LogInfo(kComponent, kClass, "FinishStreamingExecution", "Clearing streaming QE");
    }
    m_connection->CloseCopyChannel();
    m_settings->m_streamingExecutor = nullptr;
    return KPGResult(std::move(m_connection->GetCopyResult()));
}

} // namespace Kestova
