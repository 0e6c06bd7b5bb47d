#pragma once

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BackendSession.h"
#include "ClientChannel.h"
#include "ProtocolLayout.h"
#include "ServerContext.h"
#include "SessionCommand.h"
#include "SessionFault.h"

namespace testserver {

// An error to report to the client as an 'E' message.
class SqlError : public std::runtime_error {
public:
    explicit SqlError(ErrorFields fields) : std::runtime_error("sql error"), fields_(std::move(fields)) {}
    const ErrorFields& fields() const { return fields_; }

private:
    ErrorFields fields_;
};

// The query phase of one session: simple and extended queries run on the session's own
// PostgreSQL connection and are answered in the Kestova layouts.
class QuerySession {
public:
    QuerySession(ServerContext& context, ClientChannel& channel, BackendSession& backend, int session,
                 ProtocolLayout layout);

    // Serves messages until the client terminates or goes away.
    void run();
    void sendReady();

private:
    struct Statement {
        std::vector<std::string> texts;        // the statements of the text, split
        std::string tag;                       // command name of a single statement
        std::optional<SessionCommand> command; // a statement the server runs itself
        std::vector<uint32_t> requestedTypes;  // PostgreSQL types the client named (0: infer)
        std::string backendName;               // PostgreSQL prepared statement once prepared
        std::vector<uint32_t> paramTypes;
        std::vector<int32_t> paramTypmods;     // -1 where unknown
        std::vector<ColumnInfo> columns;
        std::string streamingCommand;          // the COPY that may stream an INSERT's rows
    };
    struct Portal {
        std::shared_ptr<Statement> statement;
        std::vector<std::optional<std::string>> values;
        std::vector<int> formats;
    };

    bool dispatch(char type, const std::string& body);  // false after a terminate
    void simpleQuery(const std::string& text);
    bool runSimpleStatement(const std::string& text);
    void parse(const std::string& body);
    void bind(const std::string& body);
    void describe(const std::string& body);
    void execute(const std::string& body);
    void close(const std::string& body);
    void clientError(const std::string& body);
    void discardStatement(const std::string& name);

    std::shared_ptr<Statement> makeStatement(const std::string& text, const std::vector<uint32_t>& clientTypes);
    void ensurePrepared(Statement& statement);
    std::shared_ptr<Statement> findStatement(const std::string& name);
    std::vector<ColumnInfo> describedColumns(const Statement& statement) const;
    bool runsOnBackend(const Statement& statement) const;
    // Adds what the catalog knows of table columns: their table, NOT NULL, identity, and a
    // Kestova domain in place of its base type.
    std::vector<ColumnInfo> withOrigins(std::vector<ColumnInfo> columns);

    void applySessionCommand(const SessionCommand& command);
    void beginImplicitTransaction(const std::string& tag);
    // Sends the results of the command just sent to PostgreSQL; false when it failed.
    bool streamResults(bool sendRowDescription);
    void sendError(const ErrorFields& fields);

    ServerContext& context_;
    ClientChannel& channel_;
    BackendSession& backend_;
    int session_;
    ProtocolLayout layout_;
    std::map<std::string, std::shared_ptr<Statement>> statements_;
    std::map<std::string, Portal> portals_;
    bool autocommit_ = true;
    std::string locale_;
    std::string rowMessage_;  // reused for every data row
    SessionFault fault_;
    bool skipToSync_ = false;
};

}  // namespace testserver
