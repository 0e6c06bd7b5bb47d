// The native row stream of a COPY LOCAL STDIN NATIVE: the client verifies an empty file list,
// the server invites the stream, and the client sends batches of native binary rows, each
// ended by the client's end of batch, which the server answers with the numbers of the rows it
// rejected and its own end of batch. The client's end of load ends the stream.

#include <algorithm>

#include "CopyLocalLoad.h"
#include "NativeRowDecoder.h"
#include "QuerySession.h"
#include "WireMessage.h"

namespace testserver {
namespace {

// The client buffers one rejected-row message whole; keep each far below its 32 MiB limit.
constexpr size_t kRowNumbersPerMessage = 65536;
// COPY text gathered before it goes to PostgreSQL: small enough that PostgreSQL loads a batch
// while the client is still sending it.
constexpr size_t kPutBytes = 8192;
const char kSavepoint[] = "SAVEPOINT kestova_copy_local; ";
const char kNextSavepoint[] = "RELEASE SAVEPOINT kestova_copy_local; SAVEPOINT kestova_copy_local; ";

SqlError streamError(const std::string& message) { return SqlError(errorFields("ERROR", "08P01", message)); }

const char* copyEscape(char c) {
    switch (c) {
        case '\\': return "\\\\";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\r': return "\\r";
        default: return nullptr;
    }
}

// A value in COPY text: the runs between characters that need escaping go in whole.
void appendCopyValue(std::string& out, const std::string& value) {
    size_t start = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        const char* escape = copyEscape(value[i]);
        if (escape == nullptr) continue;
        out.append(value, start, i - start);
        out += escape;
        start = i + 1;
    }
    out.append(value, start, std::string::npos);
}

// One row in PostgreSQL's COPY text format.
void appendCopyText(std::string& out, const NativeRowDecoder::Row& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) out += '\t';
        if (row[i]) appendCopyValue(out, *row[i]);
        else out += "\\N";
    }
    out += '\n';
}

// The decoded rows in COPY text, each row's end noted.
void takeRows(NativeRowDecoder& decoder, std::string& text, std::vector<size_t>& rowEnds) {
    std::vector<NativeRowDecoder::Row> rows;
    try {
        rows = decoder.takeRows();
    } catch (const ProtocolError& e) {
        throw streamError(e.what());
    }
    for (const auto& row : rows) {
        appendCopyText(text, row);
        rowEnds.push_back(text.size());
    }
}

void appendLittleEndian(std::string& out, int64_t value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace

// Each batch goes into one PostgreSQL COPY as its rows arrive, inside a savepoint taken at the
// batch's start; the savepoint of a batch PostgreSQL took whole is released with the next
// batch's start, in the same exchange. Only a refused batch is gone through again, to find
// the rows PostgreSQL refuses.
int64_t CopyLocalLoad::loadStream(const CopyLocalStatement& statement) {
    if (!verifyFiles(statement).empty()) throw streamError("COPY LOCAL STDIN: the client verified files to load");
    // The format byte, and no column descriptions: every column's width is in the stream.
    channel_.send(MessageBuilder('G').byte(1).int16(0).finish());

    NativeRowDecoder decoder;
    BackendCopyIn copy(backend_.raw(), statement.backendCopy());
    StreamBatch batch;
    bool savepointHeld = false;
    int64_t received = 0;
    int64_t loaded = 0;
    std::string body;
    try {
        for (;;) {
            const char type = receive(body);
            if (type == 'd') {
                decoder.append(body);
                takeRows(decoder, batch.text, batch.rowEnds);
                if (batch.text.size() - batch.sent >= kPutBytes) putBatch(copy, batch, savepointHeld);
                continue;
            }
            if (type != 'j' && type != 'c')
                throw streamError(std::string("unexpected message type ") + type + " in a native row stream");
            takeRows(decoder, batch.text, batch.rowEnds);
            if (decoder.hasIncompleteData()) throw streamError("native row stream: a batch ends inside a row");
            context_.log.write(session_, "NativeBatch", {{"rows", std::to_string(batch.rowEnds.size())}});
            std::vector<int64_t> rejected = finishNativeBatch(statement, copy, batch, savepointHeld, received + 1, loaded);
            received += static_cast<int64_t>(batch.rowEnds.size());
            // Cleared, not replaced: the next batch reuses the memory.
            batch.text.clear();
            batch.rowEnds.clear();
            batch.sent = 0;
            // Rows after the last end of batch are loaded too; their rejections only reach the log.
            if (type == 'c') break;
            sendRejectedRowNumbers(rejected);
            channel_.send(ProtocolLayout::empty('J'));
        }
    } catch (...) {
        // The batch in progress is undone, also when PostgreSQL stopped its COPY (a cancel); the
        // batches loaded before it stay.
        copy.abort();
        if (savepointHeld && PQtransactionStatus(backend_.raw()) == PQTRANS_INERROR)
            backend_.exec("ROLLBACK TO SAVEPOINT kestova_copy_local");
        if (savepointHeld) backend_.exec("RELEASE SAVEPOINT kestova_copy_local");
        throw;
    }
    if (savepointHeld) exec("RELEASE SAVEPOINT kestova_copy_local");
    return loaded;
}

void CopyLocalLoad::putBatch(BackendCopyIn& copy, StreamBatch& batch, bool& savepointHeld) {
    if (!copy.open()) {
        copy.start(savepointHeld ? kNextSavepoint : kSavepoint);
        savepointHeld = true;
    }
    copy.put(batch.text.data() + batch.sent, batch.text.size() - batch.sent);
    batch.sent = batch.text.size();
}

std::vector<int64_t> CopyLocalLoad::finishNativeBatch(const CopyLocalStatement& statement, BackendCopyIn& copy,
                                                      StreamBatch& batch, bool& savepointHeld, int64_t firstRowNumber,
                                                      int64_t& loaded) {
    std::vector<int64_t> rejected;
    if (batch.rowEnds.empty() && !copy.open()) return rejected;
    putBatch(copy, batch, savepointHeld);
    std::string reason;
    int64_t batchLoaded = 0;
    if (copy.finish(batchLoaded, reason)) {
        loaded += batchLoaded;
        return rejected;
    }
    exec("ROLLBACK TO SAVEPOINT kestova_copy_local");
    Rows refused{[&batch](size_t first, size_t count) {
                     const size_t start = first == 0 ? 0 : batch.rowEnds[first - 1];
                     return batch.text.substr(start, batch.rowEnds[first + count - 1] - start);
                 },
                 [&](size_t row, const std::string& why) {
                     const int64_t number = firstRowNumber + static_cast<int64_t>(row);
                     rejected.push_back(number);
                     context_.log.write(session_, "RejectedRow", {{"row", std::to_string(number)}, {"reason", why}});
                 }};
    loadRefused(statement, refused, 0, batch.rowEnds.size(), reason, loaded);
    exec("RELEASE SAVEPOINT kestova_copy_local");
    savepointHeld = false;
    return rejected;
}

void CopyLocalLoad::sendRejectedRowNumbers(const std::vector<int64_t>& numbers) {
    for (size_t first = 0; first < numbers.size(); first += kRowNumbersPerMessage) {
        const size_t count = std::min(kRowNumbersPerMessage, numbers.size() - first);
        std::string data;
        for (size_t i = first; i < first + count; ++i) appendLittleEndian(data, numbers[i]);
        // No file name: the numbers are for the client, not for a client file.
        channel_.send(MessageBuilder('O').str("").int32(static_cast<int32_t>(data.size()))
                          .bytes(data.data(), data.size()).finish());
    }
}

}  // namespace testserver
