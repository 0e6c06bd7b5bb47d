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

std::string copyText(const std::vector<NativeRowDecoder::Row>& rows) {
    std::string out;
    for (const auto& row : rows) appendCopyText(out, row);
    return out;
}

void appendLittleEndian(std::string& out, int64_t value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace

int64_t CopyLocalLoad::loadStream(const CopyLocalStatement& statement) {
    if (!verifyFiles(statement).empty()) throw streamError("COPY LOCAL STDIN: the client verified files to load");
    // The format byte, and no column descriptions: every column's width is in the stream.
    channel_.send(MessageBuilder('G').byte(1).int16(0).finish());

    NativeRowDecoder decoder;
    int64_t received = 0;
    int64_t loaded = 0;
    std::string body;
    for (;;) {
        const char type = receive(body);
        if (type == 'd') {
            decoder.append(body);
            continue;
        }
        if (type != 'j' && type != 'c')
            throw streamError(std::string("unexpected message type ") + type + " in a native row stream");
        std::vector<NativeRowDecoder::Row> rows;
        try {
            rows = decoder.takeRows();
        } catch (const ProtocolError& e) {
            throw streamError(e.what());
        }
        if (decoder.hasIncompleteData()) throw streamError("native row stream: a batch ends inside a row");
        context_.log.write(session_, "NativeBatch", {{"rows", std::to_string(rows.size())}});
        std::vector<int64_t> rejected = loadNativeBatch(statement, rows, received + 1, loaded);
        // Rows after the last end of batch are loaded too; their rejections only reach the log.
        if (type == 'c') return loaded;
        sendRejectedRowNumbers(rejected);
        received += static_cast<int64_t>(rows.size());
        channel_.send(ProtocolLayout::empty('J'));
    }
}

std::vector<int64_t> CopyLocalLoad::loadNativeBatch(const CopyLocalStatement& statement,
                                                    const std::vector<NativeRowDecoder::Row>& rows,
                                                    int64_t firstRowNumber, int64_t& loaded) {
    std::vector<int64_t> rejected;
    if (rows.empty()) return rejected;
    std::string reason;
    int64_t batchLoaded = 0;
    exec("SAVEPOINT kestova_copy_local");
    if (copyRows(statement, copyText(rows), batchLoaded, reason)) {
        exec("RELEASE SAVEPOINT kestova_copy_local");
        loaded += batchLoaded;
        return rejected;
    }
    exec("ROLLBACK TO SAVEPOINT kestova_copy_local");
    Rows refused{[&rows](size_t first, size_t count) {
                     std::string text;
                     for (size_t i = first; i < first + count; ++i) appendCopyText(text, rows[i]);
                     return text;
                 },
                 [&](size_t row, const std::string& why) {
                     const int64_t number = firstRowNumber + static_cast<int64_t>(row);
                     rejected.push_back(number);
                     context_.log.write(session_, "RejectedRow", {{"row", std::to_string(number)}, {"reason", why}});
                 }};
    loadRefused(statement, refused, 0, rows.size(), reason, loaded);
    exec("RELEASE SAVEPOINT kestova_copy_local");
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
