/*
 * Runs one COPY LOCAL statement from parsing to the final row count. For client files it has the
 * client confirm the names, then requests each file, collects its data, loads it into PostgreSQL
 * and returns the refused rows with their reasons before moving on. Savepoints keep a refused COPY
 * from spoiling the surrounding transaction, which is the load's own unless the session already
 * had one open. A refused batch is narrowed down by halving until the individual bad rows are
 * found. Protocol errors, client errors and PostgreSQL errors travel as SqlError, which undoes a
 * transaction the load began.
 */
#include "CopyLocalLoad.h"

#include <stdexcept>
#include <utility>

#include "BackendCopyIn.h"
#include "QuerySession.h"
#include "WireMessage.h"

namespace testserver {
namespace {

// Gives the load's own failures the type PostgreSQL's errors have, so one handler in run covers
// both.
SqlError loadError(const std::string& sqlstate, const std::string& message) {
    return SqlError(errorFields("ERROR", sqlstate, message));
}

// A final newline adds no empty line, but empty lines in between are kept: "a\n\nb\n" yields "a",
// "" and "b". A last line without a newline still counts.
std::vector<std::string> linesOf(const std::string& data) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) end = data.size();
        lines.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

}  // namespace

// Everything but the session number is kept by reference, so those objects must outlive the load.
CopyLocalLoad::CopyLocalLoad(ServerContext& context, ClientChannel& channel, BackendSession& backend, int session,
                             const ProtocolLayout& layout, SessionFault& fault)
    : context_(context), channel_(channel), backend_(backend), session_(session), layout_(layout), fault_(fault) {}

void CopyLocalLoad::run(const std::string& text) {
    CopyLocalStatement statement;
    try {
        statement = parseCopyLocal(text);
    } catch (const std::invalid_argument& e) {
        throw loadError("42601", e.what());
    }
    // Accepts exactly two combinations: files without NATIVE, or NATIVE without files. Files with
    // NATIVE compare false with true, and neither compares true with false; both are refused
    // before a transaction starts.
    if (statement.files.empty() != statement.native)
        throw loadError("0A000", "COPY LOCAL reads client files in CSV, or the client's input stream in NATIVE format");

    // Read before BEGIN, since the backend is no longer idle afterwards. In a transaction that was
    // already open, commit and rollback are left to whoever began it.
    const bool ownTransaction = backend_.idle();
    if (ownTransaction) exec("BEGIN");
    int64_t loaded;
    try {
        loaded = statement.native ? loadStream(statement) : load(statement);
        // Inside the try because COMMIT can fail too, for instance on a deferred constraint; the
        // client then gets that error instead of a row count.
        if (ownTransaction) exec("COMMIT");
    } catch (const SqlError&) {
        // Calls the backend directly, not the checking exec, so an error result from ROLLBACK
        // doesn't replace the failure being rethrown.
        if (ownTransaction) backend_.exec("ROLLBACK");
        throw;
    }
    channel_.sendDataRow(ProtocolLayout::dataRow(std::vector<std::string>{std::to_string(loaded)}));
    channel_.send(ProtocolLayout::commandComplete("COPY " + std::to_string(loaded)));
}

// Goes by the names in the client's reply, not by the statement's list. For each file the order is
// request 'H', the client's data, 'O' for the rejected rows and for the reasons where there are
// any, then 'J'. A single 'c' follows the last file.
int64_t CopyLocalLoad::load(const CopyLocalStatement& statement) {
    int64_t loaded = 0;
    for (const std::string& file : verifyFiles(statement)) {
        channel_.send(MessageBuilder('H').str(file).finish());
        // The file's data is held in memory as a whole, because the search for bad rows may need
        // to load parts of it again.
        Batch batch = loadBatch(statement, file, receiveBatch());
        loaded += batch.loaded;
        // The client writes these into the files its statement named.
        auto sendBack = [this](const std::string& name, const std::string& data) {
            if (name.empty() || data.empty()) return;
            channel_.send(MessageBuilder('O').str(name).int32(static_cast<int32_t>(data.size()))
                              .bytes(data.data(), data.size()).finish());
        };
        sendBack(statement.rejectedFile, batch.rejected);
        sendBack(statement.exceptionsFile, batch.exceptions);
        channel_.send(ProtocolLayout::empty('J'));
    }
    channel_.send(ProtocolLayout::empty('c'));
    return loaded;
}

std::vector<std::string> CopyLocalLoad::verifyFiles(const CopyLocalStatement& statement) {
    std::vector<std::string> requested = statement.files;
    // This fault asks the client for a file its statement never named.
    if (!context_.options.faults.copyForeignFile.empty()) requested.push_back(context_.options.faults.copyForeignFile);
    // The row count column comes first, so that the client's load result carries it.
    channel_.send(layout_.rowDescription({rowCountColumn()}));
    MessageBuilder request('F');
    request.int16(static_cast<int16_t>(requested.size()));
    for (const std::string& file : requested) request.str(file);
    // The exceptions name goes before the rejected-data name here, the reverse of the order in
    // which load sends their contents.
    channel_.send(request.str(statement.exceptionsFile).str(statement.rejectedFile).finish());

    std::string body;
    if (receive(body) != 'F') throw loadError("08P01", "COPY LOCAL: expected the client's verified files");
    MessageReader reader(body);
    // Read as unsigned so that counts above 32767 survive: 40000 arrives as -25536 and becomes
    // 40000 again.
    uint16_t count = static_cast<uint16_t>(reader.int16());
    std::vector<std::string> files;
    MessageLog::Fields fields;
    for (uint16_t i = 0; i < count; ++i) {
        files.push_back(reader.str());
        // A FIFO's size is the smallest int64: the words are joined unsigned.
        const uint64_t high = static_cast<uint32_t>(reader.int32());
        // The high word is read in a statement of its own, because C++ doesn't fix which operand
        // of | is evaluated first. High 1 and low 5 give 4294967301.
        const auto size = static_cast<int64_t>((high << 32) | static_cast<uint32_t>(reader.int32()));
        fields.emplace_back(files.back(), std::to_string(size));
    }
    context_.log.write(session_, "VerifiedFiles", fields);
    return files;
}

// Joins the 'd' messages in order of arrival until 'j' ends the batch; a 'j' straight away gives
// an empty string. Any other type breaks the protocol and ends the load.
std::string CopyLocalLoad::receiveBatch() {
    std::string data;
    std::string body;
    for (;;) {
        char type = receive(body);
        if (type == 'j') return data;
        if (type != 'd') throw loadError("08P01", std::string("unexpected message type ") + type + " during COPY LOCAL");
        context_.log.write(session_, "CopyData", {{"length", std::to_string(body.size())}});
        data += body;
    }
}

// The client's next message; a client error report ends the load.
char CopyLocalLoad::receive(std::string& body) {
    // The channel doesn't flush when it reads, so without this the client might never see the
    // request it is meant to answer, and both sides would wait.
    channel_.flush();
    char type = channel_.readMessage(body);
    // The fault points come after the message has been read but before the caller acts on it.
    if (type == 'd') fault_.reach(SessionFault::Point::CopyData, channel_);
    if (type == 'j') fault_.reach(SessionFault::Point::EndOfBatch, channel_);
    if (type == 'c') fault_.reach(SessionFault::Point::EndOfLoad, channel_);
    if (type != 'e') return type;
    MessageReader reader(body);
    // Each field is read into its own variable to keep the wire order: file, line, function,
    // message.
    std::string file = reader.str();
    int32_t line = reader.int32();
    std::string function = reader.str();
    std::string message = reader.str();
    context_.log.write(session_, "ClientError",
                       {{"file", file}, {"line", std::to_string(line)}, {"function", function}, {"message", message}});
    throw loadError("XX000", "client reported an error: " + message);
}

CopyLocalLoad::Batch CopyLocalLoad::loadBatch(const CopyLocalStatement& statement, const std::string& file,
                                              const std::string& data) {
    Batch batch;
    std::string reason;
    // An error inside a transaction makes PostgreSQL refuse further commands until a rollback; the
    // savepoint limits that rollback to this batch and keeps the files loaded before it.
    exec("SAVEPOINT kestova_copy_local");
    if (copyRows(statement, data, batch.loaded, reason)) {
        exec("RELEASE SAVEPOINT kestova_copy_local");
        return batch;
    }
    // Rolling back to a savepoint leaves it defined, so it still has to be released once the rows
    // have been sorted out.
    exec("ROLLBACK TO SAVEPOINT kestova_copy_local");
    const std::vector<std::string> lines = linesOf(data);
    Rows rows{[&lines](size_t first, size_t count) {
                  std::string text;
                  for (size_t i = first; i < first + count; ++i) text += lines[i] + "\n";
                  return text;
              },
              [&](size_t row, const std::string& why) {
                  batch.rejected += lines[row] + "\n";
                  batch.exceptions += "Row " + std::to_string(row + 1) + " of " + file + ": " + why + "\n";
              }};
    // The whole range was just refused, so the search starts from that reason; a batch of one line
    // is rejected without another COPY.
    loadRefused(statement, rows, 0, lines.size(), reason, batch.loaded);
    exec("RELEASE SAVEPOINT kestova_copy_local");
    return batch;
}

// With 8 rows of which only row 5 (from 0) is bad, the COPYs are 0-3, 4-7, 4-5, 4, 5 and 6-7: six,
// and row 5 alone is rejected. Two rows with the same unique key end with the first loaded and the
// second rejected.
void CopyLocalLoad::loadRefused(const CopyLocalStatement& statement, const Rows& rows, size_t first, size_t count,
                                const std::string& reason, int64_t& loaded) {
    if (count == 0) return;
    if (count == 1) {
        rows.reject(first, reason);
        return;
    }
    // At least 2 rows remain here, so neither half is empty and the recursion always ends: 5 rows
    // split into 2 and 3.
    const size_t half = count / 2;
    for (const auto& [start, length] : {std::pair{first, half}, std::pair{first + half, count - half}}) {
        int64_t partLoaded = 0;
        std::string why;
        exec("SAVEPOINT kestova_copy_row");
        if (copyRows(statement, rows.text(start, length), partLoaded, why)) {
            exec("RELEASE SAVEPOINT kestova_copy_row");
            loaded += partLoaded;
            continue;
        }
        exec("ROLLBACK TO SAVEPOINT kestova_copy_row");
        // Released before the recursion, which sets a savepoint of the same name, so they don't
        // stack up with the depth.
        exec("RELEASE SAVEPOINT kestova_copy_row");
        // Passes on this range's own reason, so a row that ends up alone is reported with the
        // error it caused itself.
        loadRefused(statement, rows, start, length, why, loaded);
    }
}

// Needs a savepoint set by the caller, since a refused COPY leaves the transaction failed until it
// is rolled back.
bool CopyLocalLoad::copyRows(const CopyLocalStatement& statement, const std::string& rows, int64_t& loaded,
                             std::string& reason) {
    BackendCopyIn copy(backend_.raw(), statement.backendCopy());
    copy.start();
    copy.put(rows.data(), rows.size());
    return copy.finish(loaded, reason);
}

// Meant for commands without a result set, such as BEGIN or SAVEPOINT; a query returning rows has
// another status and would be thrown as an error.
void CopyLocalLoad::exec(const std::string& sql) {
    ResultPtr result = backend_.exec(sql);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) throw SqlError(errorFieldsOf(result.get()));
}

}  // namespace testserver
