#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <libpq-fe.h>

namespace testserver {

// A result column as PostgreSQL describes it; mapped to Kestova types when written.
struct ColumnInfo {
    std::string name;
    uint32_t pgType = 0;
    int32_t pgTypmod = -1;
    int16_t typeLength = -1;
    int16_t columnNumber = 0;
    uint32_t tableOid = 0;
    // Filled from the catalog for columns of tables: without names the client gets no table.
    std::string schemaName;
    std::string tableName;
    bool notNull = false;
    bool identity = false;
};

// The single column of the row that answers a statement changing rows.
ColumnInfo rowCountColumn();
std::vector<ColumnInfo> columnsOf(const PGresult* result);

// One error or notice field: code byte and text.
using ErrorFields = std::vector<std::pair<char, std::string>>;

// The native error code sent with a SQLSTATE: the five characters packed six bits each,
// the way PostgreSQL numbers its SQLSTATEs internally, so every state has its own code.
int32_t nativeCodeFor(const std::string& sqlstate);
ErrorFields errorFields(const std::string& severity, const std::string& sqlstate, const std::string& message);
ErrorFields errorFieldsOf(const PGresult* result);

// Messages whose layout depends on the protocol version agreed with the client.
class ProtocolLayout {
public:
    // domains: PostgreSQL domain OIDs that stand for Kestova types of their own.
    explicit ProtocolLayout(int32_t version, const std::map<uint32_t, uint32_t>* domains = nullptr)
        : version_(version), domains_(domains) {}

    int32_t version() const { return version_; }
    std::string rowDescription(const std::vector<ColumnInfo>& columns) const;
    // typmods: one per type, -1 where unknown.
    std::string parameterDescription(const std::vector<uint32_t>& pgTypes, const std::vector<int32_t>& typmods) const;
    static std::string errorMessage(char type, const ErrorFields& fields);  // 'E' or 'N'
    // Appends the row of a PostgreSQL result as one data-row message.
    static void appendDataRow(std::string& out, const PGresult* result, int row);
    static std::string dataRow(const std::vector<std::string>& values);
    static std::string commandDescription(const std::string& tag, int number, const std::string& copyText);
    static std::string commandComplete(const std::string& tag);
    static std::string empty(char type);

private:
    bool hasTypeTable() const { return version_ > 0x30003; }
    void appendTypeOid(class MessageBuilder& message, uint32_t oid) const;

    struct KestovaType typeOf(uint32_t pgType, int32_t pgTypmod) const;

    int32_t version_;
    const std::map<uint32_t, uint32_t>* domains_;
};

}  // namespace testserver
