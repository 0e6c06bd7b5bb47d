/*
 * Serves one client session: it reads messages, runs their SQL on a PostgreSQL backend through
 * libpq and streams the results back. Simple queries are split and run one statement at a time,
 * while the extended path goes through parse, bind, describe and execute, with statements and
 * portals kept by name between messages. Both paths end in streamResults and share the autocommit
 * state, which decides when a transaction is opened for the client. Errors travel as SqlError up
 * to run or runSimpleStatement; after a failed extended message, input is skipped until a sync.
 */
#include "QuerySession.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "BindMessage.h"
#include "BulkInsertStatement.h"
#include "CopyLocalLoad.h"
#include "StatementText.h"
#include "TypeMapping.h"
#include "WireMessage.h"

namespace testserver {
namespace {

constexpr uint32_t kPgText = 25;
constexpr uint32_t kPgBytea = 17;
const char* const kIndeterminateType = "42P18";

// Reduces a command status to its verb: "INSERT 0 5" becomes "INSERT". Without a space, find
// returns npos and the whole text is kept.
std::string firstWord(const std::string& text) { return text.substr(0, text.find(' ')); }

// Statements with these tags manage the transaction themselves, so beginImplicitTransaction must
// not put a BEGIN in front of them.
bool isTransactionControl(const std::string& tag) {
    return tag == "BEGIN" || tag == "START" || tag == "COMMIT" || tag == "END" || tag == "ROLLBACK" ||
           tag == "ABORT" || tag == "SAVEPOINT" || tag == "RELEASE" || tag == "PREPARE";
}

SqlError backendError(const PGresult* result) { return SqlError(errorFieldsOf(result)); }

SqlError serverError(const std::string& sqlstate, const std::string& message) {
    return SqlError(errorFields("ERROR", sqlstate, message));
}

std::string joinTypes(const std::vector<uint32_t>& types) {
    std::string out;
    for (uint32_t type : types) out += (out.empty() ? "" : ",") + std::to_string(type);
    return out;
}

// The parameter PostgreSQL could not type, from "... parameter $N"; 0 when not named.
size_t untypedParameter(const PGresult* result) {
    const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    const char* dollar = message ? std::strrchr(message, '$') : nullptr;
    // atoi stops at the first character that is not a digit: "could not determine data type of
    // parameter $2" gives 2. Callers treat 0 as no parameter, since PostgreSQL numbers them from
    // 1.
    return dollar ? static_cast<size_t>(std::atoi(dollar + 1)) : 0;
}

// Matches the exact field pair, so it depends on errorFieldsOf preferring the untranslated
// severity.
bool isFatal(const ErrorFields& fields) {
    return std::find(fields.begin(), fields.end(), std::make_pair('S', std::string("FATAL"))) != fields.end();
}

std::string messageOf(const ErrorFields& fields) {
    for (const auto& [code, value] : fields)
        if (code == 'M') return value;
    return "";
}

}  // namespace

QuerySession::QuerySession(ServerContext& context, ClientChannel& channel, BackendSession& backend, int session,
                           ProtocolLayout layout)
    : context_(context), channel_(channel), backend_(backend), session_(session), layout_(layout) {
    // Notices go to the client as 'N' messages at the moment the backend hands them over, possibly
    // between the messages of a running result. The callback captures this, so it may run only
    // while the session object exists.
    backend_.setNoticeSink([this](const PGresult* notice) {
        channel_.send(ProtocolLayout::errorMessage('N', errorFieldsOf(notice)));
    });
}

// Loops until dispatch returns false for a terminate message or an exception leaves the loop.
// SessionEnded, thrown by sendError inside the handler below, is not caught here and so ends the
// session.
void QuerySession::run() {
    std::string body;
    for (;;) {
        char type = channel_.readMessage(body);
        if (skipToSync_ && type != 'S' && type != 'X') {
            // After an error the extended query is abandoned up to its sync.
            context_.log.write(session_, std::string("Skipped:") + type, {{"length", std::to_string(body.size())}});
            continue;
        }
        try {
            if (!dispatch(type, body)) return;
        } catch (const SqlError& error) {
            sendError(error.fields());
            // A simple query or a client error report is not followed by a sync, so the ready
            // message goes out at once. After any other message the client sends a sync, and
            // answering ready here as well would give it one ready message too many.
            if (type != 'Q' && type != 'e') skipToSync_ = true;
            else sendReady();
        }
    }
}

bool QuerySession::dispatch(char type, const std::string& body) {
    // Used for 'Q' only; the other handlers read the body from its start with a reader of their
    // own.
    MessageReader reader(body);
    switch (type) {
        case 'Q': simpleQuery(reader.str()); return true;
        case 'P': parse(body); return true;
        case 'B': bind(body); return true;
        case 'D': describe(body); return true;
        case 'E': execute(body); return true;
        case 'C': close(body); return true;
        case 'e': clientError(body); return true;
        case 'S':
            context_.log.write(session_, "Sync", {});
            // Cleared before the ready message, so the next extended query is processed again even
            // when this sync ended a skipped one.
            skipToSync_ = false;
            sendReady();
            return true;
        case 'H':
            context_.log.write(session_, "Flush", {});
            channel_.flush();
            return true;
        case 'X': context_.log.write(session_, "Terminate", {}); return false;
        case 'c':
        case 'd':
        case 'f':
        case 'j':
            // Copy data outside a copy is dropped, as the client may end an abandoned one.
            context_.log.write(session_, std::string("CopyMessage:") + type, {{"length", std::to_string(body.size())}});
            return true;
        default: throw ProtocolError(std::string("unexpected message type ") + type);
    }
}

void QuerySession::sendReady() {
    channel_.send(MessageBuilder('Z').byte(static_cast<uint8_t>(backend_.transactionIndicator())).finish());
    channel_.flush();
    // Reached after the flush, so the ready message has been pushed out before a fault armed for
    // the idle point can act.
    fault_.reach(SessionFault::Point::Idle, channel_);
}

void QuerySession::sendError(const ErrorFields& fields) {
    const bool fatal = isFatal(fields);
    // Losing the connection counts as fatal even when the fields say ERROR, which is what
    // errorFieldsOf supplies for a libpq result without a severity.
    if (!fatal && PQstatus(backend_.raw()) != CONNECTION_BAD) {
        channel_.send(ProtocolLayout::errorMessage('E', fields));
        return;
    }
    // The session ends with its PostgreSQL backend, as a real server's ends with its own: a FATAL
    // error, PostgreSQL's own or the one met made FATAL, and the connection closes.
    channel_.send(ProtocolLayout::errorMessage(
        'E', fatal ? fields : errorFields("FATAL", "08006", "the server lost its database session: " + messageOf(fields))));
    // The exception bypasses sendReady, so the final error has to be flushed here.
    channel_.flush();
    throw SessionEnded("database session lost");
}

// Statements are sent to PostgreSQL one by one and the first failure drops the rest. With
// autocommit on and no open transaction block, the statements before the failing one stay
// committed. One ready message closes the whole text, however many statements it held or whether
// one failed.
void QuerySession::simpleQuery(const std::string& text) {
    context_.log.write(session_, "Query", {{"query", text}});
    channel_.maybeSendMalformed();
    std::vector<std::string> statements = backendStatements(text);
    if (statements.empty()) channel_.send(ProtocolLayout::empty('I'));
    for (const auto& statement : statements)
        if (!runSimpleStatement(statement)) break;
    sendReady();
}

// Returns false when the statement failed and its error has already been sent. Catching SqlError
// here lets simpleQuery stop its loop and still finish with a single ready message.
bool QuerySession::runSimpleStatement(const std::string& text) {
    try {
        // Session commands are carried out by this server and answered as SET; they never reach
        // PostgreSQL and open no transaction.
        if (auto command = parseSessionCommand(text)) {
            applySessionCommand(*command);
            channel_.send(ProtocolLayout::commandComplete("SET"));
            return true;
        }
        std::string tag = commandTagOf(text);
        if (tag == "COMMIT") fault_.reach(SessionFault::Point::Commit, channel_);
        // Comes before the COPY_LOCAL branch so that, with autocommit off, a load belongs to the
        // client's transaction like any other statement.
        beginImplicitTransaction(tag);
        if (tag == "COPY_LOCAL") {
            CopyLocalLoad(context_, channel_, backend_, session_, layout_, fault_).run(text);
            return true;
        }
        if (!PQsendQuery(backend_.raw(), text.c_str())) throw BackendError(PQerrorMessage(backend_.raw()));
        return streamResults(true);
    } catch (const SqlError& error) {
        sendError(error.fields());
        return false;
    }
}

// Splits and classifies the text without preparing it. The tag and session command are filled in
// only for a single statement; an empty text or one of several statements keeps the defaults.
std::shared_ptr<QuerySession::Statement> QuerySession::makeStatement(const std::string& text,
                                                                     const std::vector<uint32_t>& clientTypes) {
    auto statement = std::make_shared<Statement>();
    statement->texts = backendStatements(text);
    for (uint32_t type : clientTypes) statement->requestedTypes.push_back(toPostgresType(type));
    if (statement->texts.size() == 1) {
        statement->tag = commandTagOf(statement->texts[0]);
        statement->command = parseSessionCommand(statement->texts[0]);
        if (statement->command) statement->tag = "SET";
    }
    return statement;
}

void QuerySession::parse(const std::string& body) {
    MessageReader reader(body);
    std::string name = reader.str();
    std::string query = reader.str();
    std::vector<uint32_t> types;
    int16_t count = reader.int16();
    for (int i = 0; i < count; ++i) types.push_back(static_cast<uint32_t>(reader.int32()));
    context_.log.write(session_, "Parse", {{"name", name}, {"query", query}, {"types", joinTypes(types)}});

    // Checked before anything is discarded, so a duplicate name leaves the existing statement
    // usable.
    if (!name.empty() && statements_.count(name))
        throw serverError("42P05", "prepared statement \"" + name + "\" already exists");
    auto statement = makeStatement(query, types);
    discardStatement(name);  // the unnamed statement is replaced
    // Preparing is the step that refuses a COPY LOCAL; the unnamed statement only describes
    // the text, which then runs as a simple query.
    if (!name.empty()) {
        if (statement->tag == "COPY_LOCAL") throw serverError("0A000", "COPY LOCAL cannot be prepared");
        ensurePrepared(*statement);
    }
    // Stored only after preparation has succeeded, so a named statement that PostgreSQL refuses
    // leaves its name free.
    statements_[name] = statement;
    for (size_t i = 0; i < statement->texts.size(); ++i) {
        // A single text uses the stored tag because makeStatement may have changed it to SET. The
        // descriptions are numbered from 0 in text order. An unnamed statement has not been
        // prepared yet, so its streaming command is still empty here.
        std::string tag = statement->texts.size() == 1 ? statement->tag : commandTagOf(statement->texts[i]);
        channel_.send(ProtocolLayout::commandDescription(tag, static_cast<int>(i), statement->streamingCommand));
    }
    channel_.send(ProtocolLayout::empty('1'));
}

// False for an empty text, for several statements and for a session command; these get no backend
// name, no parameters and no columns.
bool QuerySession::runsOnBackend(const Statement& statement) const {
    return statement.texts.size() == 1 && !statement.command;
}

// Prepares the statement on first need and does nothing once backendName is set. A named statement
// gets here from parse, an unnamed one from bind or describe, so each of those may call it freely.
void QuerySession::ensurePrepared(Statement& statement) {
    if (!runsOnBackend(statement) || !statement.backendName.empty()) return;
    int markers = 0;
    std::string text = toPositionalMarkers(statement.texts[0], markers);
    std::vector<uint32_t> types = statement.requestedTypes;
    // Type 0 asks PostgreSQL to infer the type. Three markers with no client types give {0, 0, 0};
    // types the client supplied beyond the marker count are kept.
    types.resize(std::max<size_t>(types.size(), static_cast<size_t>(markers)), 0);
    std::string name = backend_.nextStatementName();
    // A marker PostgreSQL cannot type is taken as text, one at a time, as a typeless server would.
    BackendSession::PreparedPlan plan;
    // If $2 cannot be typed, {0, 0, 0} becomes {0, 25, 0} and the prepare is repeated. The attempt
    // limit allows one retry per parameter, so the loop ends even if the same parameter is named
    // again.
    for (size_t attempt = 0;; ++attempt) {
        plan = backend_.prepare(name, text, types);
        const PGresult* result = plan.prepared.get();
        if (PQresultStatus(result) == PGRES_COMMAND_OK) break;
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        size_t untyped = untypedParameter(result);
        // The range check keeps the index below valid: 0 means no parameter was named, and untyped
        // - 1 must lie inside types.
        bool retry = state && std::string(state) == kIndeterminateType && untyped >= 1 && untyped <= types.size() &&
                     attempt < types.size();
        if (!retry) throw backendError(result);
        types[untyped - 1] = kPgText;
    }
    const PGresult* description = plan.description.get();
    if (PQresultStatus(description) != PGRES_COMMAND_OK) throw backendError(description);
    // Set only after both the prepare and the description have succeeded; until then a later call
    // starts over.
    statement.backendName = name;
    statement.paramTypes.clear();
    // The types PostgreSQL settled on replace the requested ones. Their count is what bind checks
    // against, and paramTypmods must match it because parameterDescription reads the two side by
    // side.
    for (int i = 0; i < PQnparams(description); ++i) statement.paramTypes.push_back(PQparamtype(description, i));
    statement.paramTypmods.assign(statement.paramTypes.size(), -1);
    statement.columns = withOrigins(columnsOf(description));
    // The inserted columns can give parameters a more exact modifier than -1, and the streaming
    // command tells the client how to send rows in bulk. Both need the prepared parameter types,
    // so they come last.
    if (statement.tag == "INSERT" && markers > 0) {
        statement.streamingCommand = streamingCommandFor(backend_, statement.texts[0]);
        statement.paramTypmods = parameterTypmodsFor(backend_, statement.texts[0], statement.paramTypes);
    }
}

std::shared_ptr<QuerySession::Statement> QuerySession::findStatement(const std::string& name) {
    auto it = statements_.find(name);
    if (it == statements_.end()) throw serverError("26000", "prepared statement \"" + name + "\" does not exist");
    return it->second;
}

std::vector<ColumnInfo> QuerySession::describedColumns(const Statement& statement) const {
    if (!runsOnBackend(statement)) return {};
    // A row-changing statement without result columns is described by the single count column,
    // matching the row streamResults sends for it. An INSERT with RETURNING has columns of its own
    // and keeps them.
    if (statement.columns.empty() && changesRows(statement.tag)) return {rowCountColumn()};
    return statement.columns;
}

std::vector<ColumnInfo> QuerySession::withOrigins(std::vector<ColumnInfo> columns) {
    for (auto& column : columns) {
        // A table OID of 0 marks an expression, which has no catalog entry; such a column keeps
        // its empty names.
        if (column.tableOid == 0) continue;
        std::optional<ColumnOrigin> origin = context_.catalog.columnOrigin(column.tableOid, column.columnNumber);
        if (!origin) continue;
        column.schemaName = origin->schema;
        column.tableName = origin->table;
        column.notNull = origin->notNull;
        column.identity = origin->identity;
        // PostgreSQL describes a domain column by its base type, so a bytea-based domain looks
        // like plain bytea. Restoring the declared OID lets ProtocolLayout find it in its domain
        // map.
        if (column.pgType == kPgBytea && context_.catalog.domains().count(origin->declaredType))
            column.pgType = origin->declaredType;
    }
    return columns;
}

void QuerySession::bind(const std::string& body) {
    BindMessage message = parseBind(body);
    MessageLog::Fields fields = {{"portal", message.portal}, {"statement", message.statement},
                                 {"types", joinTypes(message.typeOids)}};
    // Parameters are logged from 1, as PostgreSQL numbers them, and before any check, so a refused
    // bind is logged too.
    for (size_t i = 0; i < message.values.size(); ++i)
        fields.emplace_back("param" + std::to_string(i + 1), message.values[i] ? *message.values[i] : "NULL");
    context_.log.write(session_, "Bind", fields);

    auto statement = findStatement(message.statement);
    // Only more than one statement is refused. An empty text can be bound, and execute then
    // answers it with 'I'.
    if (statement->texts.size() > 1)
        throw serverError("0A000", "a text of several statements runs only as a simple query");
    // An unnamed statement may not have been prepared yet, and the expected parameter count is
    // known only afterwards.
    ensurePrepared(*statement);
    size_t expected = statement->paramTypes.size();
    if (message.values.size() != expected)
        throw serverError("08P01", "bind message supplies " + std::to_string(message.values.size()) +
                                       " parameters, but prepared statement \"" + message.statement + "\" requires " +
                                       std::to_string(expected));
    // The portal shares ownership of the statement, so the object outlives the removal of its name
    // from statements_.
    Portal portal{statement, message.values, {}};
    for (size_t i = 0; i < expected; ++i)
        portal.formats.push_back(message.formats.size() == 1 ? message.formats[0]
                                 : i < message.formats.size() ? message.formats[i] : 0);
    // A portal of the same name is replaced without an error.
    portals_[message.portal] = portal;
    channel_.send(ProtocolLayout::empty('2'));
}

// A portal is answered with a row description or 'n'. A statement gets its parameters first, then
// its columns if it has any, and then the command description.
void QuerySession::describe(const std::string& body) {
    MessageReader reader(body);
    char kind = static_cast<char>(reader.byte());
    std::string name = reader.str();
    context_.log.write(session_, "Describe", {{"kind", std::string(1, kind)}, {"name", name}});
    if (kind == 'P') {
        auto it = portals_.find(name);
        if (it == portals_.end()) throw serverError("34000", "portal \"" + name + "\" does not exist");
        std::vector<ColumnInfo> columns = describedColumns(*it->second.statement);
        channel_.send(columns.empty() ? ProtocolLayout::empty('n') : layout_.rowDescription(columns));
        return;
    }
    if (kind != 'S') throw ProtocolError("invalid describe kind");
    auto statement = findStatement(name);
    // Fills in the parameter types, columns and streaming command sent below; for an unnamed
    // statement this may be the first time it is prepared.
    ensurePrepared(*statement);
    // Parameters, columns and the command description make one result on the client; a text
    // of several statements has no single description.
    channel_.send(layout_.parameterDescription(statement->paramTypes, statement->paramTypmods));
    if (statement->texts.size() != 1) {
        channel_.send(ProtocolLayout::empty('n'));
        return;
    }
    std::vector<ColumnInfo> columns = describedColumns(*statement);
    // With no columns nothing is sent in their place, because the command description that follows
    // completes the answer.
    if (!columns.empty()) channel_.send(layout_.rowDescription(columns));
    channel_.send(ProtocolLayout::commandDescription(statement->tag, 0, statement->streamingCommand));
}

void QuerySession::execute(const std::string& body) {
    MessageReader reader(body);
    std::string portalName = reader.str();
    int32_t rowLimit = reader.int32();
    context_.log.write(session_, "Execute", {{"portal", portalName}, {"limit", std::to_string(rowLimit)}});
    channel_.maybeSendMalformed();
    auto it = portals_.find(portalName);
    if (it == portals_.end()) throw serverError("34000", "portal \"" + portalName + "\" does not exist");
    const Portal& portal = it->second;
    const Statement& statement = *portal.statement;
    // Both early returns come before the fault points and the implicit BEGIN, so an empty text or
    // a session command touches neither.
    if (statement.texts.empty()) {
        channel_.send(ProtocolLayout::empty('I'));
        return;
    }
    if (statement.command) {
        applySessionCommand(*statement.command);
        channel_.send(ProtocolLayout::commandComplete("SET"));
        return;
    }
    fault_.reach(SessionFault::Point::Execute, channel_);
    if (statement.tag == "COMMIT") fault_.reach(SessionFault::Point::Commit, channel_);
    beginImplicitTransaction(statement.tag);
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& value : portal.values) {
        // A null pointer is SQL NULL. The pointers refer to strings inside the stored portal,
        // which stays in the map during the send. libpq uses the lengths for binary values only
        // and reads text up to the terminating NUL, which std::string provides.
        values.push_back(value ? value->data() : nullptr);
        lengths.push_back(value ? static_cast<int>(value->size()) : 0);
    }
    int count = static_cast<int>(values.size());
    // The final 0 requests text results, in line with the format code 0 written in the row
    // descriptions.
    if (!PQsendQueryPrepared(backend_.raw(), statement.backendName.c_str(), count, values.data(), lengths.data(),
                             portal.formats.data(), 0))
        throw BackendError(PQerrorMessage(backend_.raw()));
    // streamResults has already sent the error and throws nothing for it, so the skip to the sync
    // is set here instead of in run.
    if (!streamResults(false)) skipToSync_ = true;
}

void QuerySession::close(const std::string& body) {
    MessageReader reader(body);
    char kind = static_cast<char>(reader.byte());
    std::string name = reader.str();
    context_.log.write(session_, "Close", {{"kind", std::string(1, kind)}, {"name", name}});
    if (kind == 'P') {
        portals_.erase(name);
    } else {
        discardStatement(name);
    }
    // Closing an unknown name is no error. The answer waits in the output buffer, so it reaches
    // the client together with the next command's answers and never while the client is idle.
    channel_.sendQueued(ProtocolLayout::empty('3'));
}

// Retires the backend's copy only if the statement was ever prepared there. An unknown name is
// ignored, which parse and close both rely on.
void QuerySession::discardStatement(const std::string& name) {
    auto it = statements_.find(name);
    if (it == statements_.end()) return;
    if (!it->second->backendName.empty()) backend_.retire(it->second->backendName);
    statements_.erase(it);
}

void QuerySession::clientError(const std::string& body) {
    MessageReader reader(body);
    std::string file = reader.str();
    int32_t line = reader.int32();
    std::string function = reader.str();
    std::string message = reader.str();
    context_.log.write(session_, "ClientError",
                       {{"file", file}, {"line", std::to_string(line)}, {"function", function}, {"message", message}});
    // Thrown so that run answers the report with an error followed by a ready message, as it does
    // for a failed simple query.
    throw serverError("XX000", "client reported an error: " + message);
}

void QuerySession::applySessionCommand(const SessionCommand& command) {
    if (command.kind == SessionCommand::Kind::Locale) {
        locale_ = command.value;
        return;
    }
    if (command.kind == SessionCommand::Kind::Fault) {
        if (!fault_.arm(command.value)) throw serverError("22023", "unknown session fault \"" + command.value + "\"");
        return;
    }
    bool on = command.value == "on";
    // Switching autocommit on ends the transaction the server opened on the client's behalf.
    if (on && !autocommit_ && !backend_.idle()) {
        ResultPtr result = backend_.exec("COMMIT");
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) throw backendError(result.get());
    }
    // Assigned last, so a failed COMMIT leaves the old mode in force. Switching off sends nothing
    // now; the next statement opens the transaction.
    autocommit_ = on;
}

// With autocommit off, INSERT, INSERT, COMMIT sends BEGIN before the first INSERT only: the second
// finds the backend no longer idle, and COMMIT is transaction control. The next ordinary statement
// then begins a new transaction.
void QuerySession::beginImplicitTransaction(const std::string& tag) {
    if (autocommit_ || !backend_.idle() || isTransactionControl(tag)) return;
    ResultPtr result = backend_.exec("BEGIN");
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) throw backendError(result.get());
}

// Forwards the results of a query already sent, and returns false if one of them was an error.
// Simple queries pass true to get row descriptions; execute passes false, because describe
// supplies them in the extended protocol.
bool QuerySession::streamResults(bool sendRowDescription) {
    PGconn* conn = backend_.raw();
    // Has to follow the send directly, before the first PQgetResult. Rows then arrive one at a
    // time instead of being collected in memory.
    PQsetSingleRowMode(conn);
    bool ok = true;
    bool described = false;
    auto rowDescription = [this](const PGresult* result) {
        return layout_.rowDescription(withOrigins(columnsOf(result)));
    };
    // Reads until PQgetResult returns null, even after an error, because libpq accepts no new
    // query on the connection before that.
    while (PGresult* raw = PQgetResult(conn)) {
        ResultPtr result(raw);
        switch (PQresultStatus(raw)) {
            case PGRES_SINGLE_TUPLE:
                if (!described && sendRowDescription) channel_.send(rowDescription(raw));
                described = true;
                // The member buffer is cleared and not recreated, so its capacity is reused from
                // row to row.
                rowMessage_.clear();
                ProtocolLayout::appendDataRow(rowMessage_, raw, 0);
                channel_.sendDataRow(rowMessage_);
                break;
            case PGRES_TUPLES_OK:
                // In single-row mode this result ends the rows and holds none itself. If no row
                // came before it, the description is still due, so the client learns the columns
                // of an empty result.
                if (!described && sendRowDescription) channel_.send(rowDescription(raw));
                described = false;
                channel_.send(ProtocolLayout::commandComplete(PQcmdStatus(raw)));
                break;
            case PGRES_COMMAND_OK: {
                std::string tag = PQcmdStatus(raw);
                // "INSERT 0 5" becomes a row holding "5" followed by the completion. With
                // RETURNING the result arrives as tuples instead and no count row is added.
                if (changesRows(firstWord(tag))) {
                    if (sendRowDescription) channel_.send(layout_.rowDescription({rowCountColumn()}));
                    channel_.sendDataRow(ProtocolLayout::dataRow(std::vector<std::string>{PQcmdTuples(raw)}));
                }
                channel_.send(ProtocolLayout::commandComplete(tag));
                break;
            }
            case PGRES_EMPTY_QUERY: channel_.send(ProtocolLayout::empty('I')); break;
            case PGRES_COPY_IN:
                // Ending the copy with a message makes PostgreSQL fail the COPY; the next
                // PQgetResult returns that error, which the default branch sends to the client.
                PQputCopyEnd(conn, "COPY from the client's standard input is not supported by this server");
                break;
            // The copied data is read and dropped, since the final status of the COPY can be
            // fetched only after its data.
            case PGRES_COPY_OUT: {
                char* buffer = nullptr;
                while (PQgetCopyData(conn, &buffer, 0) > 0) PQfreemem(buffer);
                break;
            }
            default:
                // May throw SessionEnded when the error is fatal or the connection is lost;
                // otherwise the loop goes on to drain what remains.
                sendError(errorFieldsOf(raw));
                ok = false;
        }
    }
    return ok;
}

}  // namespace testserver
