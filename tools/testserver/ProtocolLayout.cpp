/*
 * Encodes the server's answers as wire messages, taking columns, rows and errors from libpq
 * results and translating PostgreSQL type OIDs on the way. Columns are collected by columnsOf, may
 * be completed by the caller, and are then written by rowDescription in the layout the agreed
 * version calls for. The version affects the row and parameter descriptions; the static methods
 * build the same bytes whatever it is. Apart from the row writer, which appends to a caller's
 * buffer, messages come back as finished strings.
 */
#include "ProtocolLayout.h"

#include "IntervalText.h"
#include "TypeMapping.h"
#include "WireMessage.h"

namespace testserver {
namespace {

constexpr uint32_t kPgInt8 = 20;

}  // namespace

ColumnInfo rowCountColumn() {
    ColumnInfo column;
    column.name = "OUTPUT";
    column.pgType = kPgInt8;
    column.typeLength = 8;
    return column;
}

// Copies what libpq reports about each field. The schema and table names and the notNull and
// identity flags keep their defaults until the caller looks them up. A result without fields gives
// an empty vector.
std::vector<ColumnInfo> columnsOf(const PGresult* result) {
    std::vector<ColumnInfo> columns;
    int count = PQnfields(result);
    for (int i = 0; i < count; ++i) {
        ColumnInfo column;
        column.name = PQfname(result, i);
        column.pgType = PQftype(result, i);
        column.pgTypmod = PQfmod(result, i);
        column.typeLength = static_cast<int16_t>(PQfsize(result, i));
        column.columnNumber = static_cast<int16_t>(PQftablecol(result, i));
        column.tableOid = PQftable(result, i);
        columns.push_back(column);
    }
    return columns;
}

int32_t nativeCodeFor(const std::string& sqlstate) {
    int32_t code = 0;
    // The first character lands in the lowest six bits. "42P01" gives 4, 2, 32, 0 and 1, so the
    // code is 4 + (2 << 6) + (32 << 12) + (1 << 24) = 16908420. Five characters fill 30 bits, so
    // the code is never negative.
    for (size_t i = 0; i < 5 && i < sqlstate.size(); ++i) code += ((sqlstate[i] - '0') & 0x3F) << (6 * i);
    return code;
}

ErrorFields errorFields(const std::string& severity, const std::string& sqlstate, const std::string& message) {
    return {{'S', severity}, {'C', sqlstate}, {'V', std::to_string(nativeCodeFor(sqlstate))}, {'M', message}};
}

ErrorFields errorFieldsOf(const PGresult* result) {
    // The untranslated severity comes first because callers compare it with "FATAL", which a
    // localized word would not match. Results that libpq makes itself can lack these fields, hence
    // the fallbacks for severity, state and message.
    const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity == nullptr) severity = PQresultErrorField(result, PG_DIAG_SEVERITY);
    const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    const char* message = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    std::string sqlstate = state ? state : "XX000";
    ErrorFields fields = errorFields(severity ? severity : "ERROR", sqlstate,
                                     message ? message : PQresultErrorMessage(result));
    const std::pair<char, int> optional[] = {{'D', PG_DIAG_MESSAGE_DETAIL}, {'H', PG_DIAG_MESSAGE_HINT},
                                             {'W', PG_DIAG_CONTEXT},        {'F', PG_DIAG_SOURCE_FILE},
                                             {'L', PG_DIAG_SOURCE_LINE},    {'R', PG_DIAG_SOURCE_FUNCTION}};
    for (const auto& field : optional) {
        const char* text = PQresultErrorField(result, field.second);
        if (text != nullptr) fields.emplace_back(field.first, text);
    }
    return fields;
}

KestovaType ProtocolLayout::typeOf(uint32_t pgType, int32_t pgTypmod) const {
    // Domains are looked up before the general mapping, which would otherwise decide their type;
    // they carry no modifier, hence -1.
    if (domains_ != nullptr) {
        auto it = domains_->find(pgType);
        if (it != domains_->end()) return {it->second, -1};
    }
    return toKestovaType(pgType, pgTypmod);
}

void ProtocolLayout::appendTypeOid(MessageBuilder& message, uint32_t oid) const {
    if (hasTypeTable()) message.byte(0);  // a plain OID, not an index into a type table
    message.int32(static_cast<int32_t>(oid));
}

std::string ProtocolLayout::rowDescription(const std::vector<ColumnInfo>& columns) const {
    MessageBuilder message('T');
    message.int16(static_cast<int16_t>(columns.size()));
    // A type table of zero entries: each type that follows is then written as a plain OID by
    // appendTypeOid.
    if (!columns.empty() && hasTypeTable()) message.int32(0);
    for (const auto& column : columns) {
        KestovaType type = typeOf(column.pgType, column.pgTypmod);
        message.str(column.name);
        // Up to 0x30000 the fields follow PostgreSQL's own order, with the table OID sent as 0.
        if (version_ <= 0x30000) {
            message.int32(0).int16(column.columnNumber).int32(static_cast<int32_t>(type.oid)).int16(column.typeLength);
            message.int32(type.typmod).int16(0);
            continue;
        }
        // The schema and table strings are present only after a nonzero table OID, so both depend
        // on the same flag; a column whose names were not found is sent as belonging to no table.
        bool fromTable = column.tableOid != 0 && !column.tableName.empty();
        message.int64(fromTable ? column.tableOid : 0);
        if (fromTable) message.str(column.schemaName).str(column.tableName);
        message.int16(column.columnNumber);
        appendTypeOid(message, type.oid);
        message.int16(column.typeLength);
        // The wire flag means "may be NULL", the reverse of notNull.
        message.int16(column.notNull ? 0 : 1);
        if (version_ > 0x30001) message.int16(column.identity ? 1 : 0);
        message.int32(type.typmod).int16(0);
    }
    return message.finish();
}

std::string ProtocolLayout::parameterDescription(const std::vector<uint32_t>& pgTypes,
                                                 const std::vector<int32_t>& typmods) const {
    MessageBuilder message('t');
    message.int16(static_cast<int16_t>(pgTypes.size()));
    if (!pgTypes.empty() && hasTypeTable()) message.int32(0);
    for (size_t i = 0; i < pgTypes.size(); ++i) {
        // typmods is read at the same index as pgTypes, so it must be at least as long.
        KestovaType type = typeOf(pgTypes[i], typmods[i]);
        appendTypeOid(message, type.oid);
        if (version_ > 0x30001) message.int32(type.typmod).int16(0);
    }
    return message.finish();
}

std::string ProtocolLayout::errorMessage(char type, const ErrorFields& fields) {
    MessageBuilder message(type);
    for (const auto& field : fields) message.byte(static_cast<uint8_t>(field.first)).str(field.second);
    message.byte(0);
    return message.finish();
}

namespace {

void appendInt32(std::string& out, uint32_t value) {
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                           static_cast<char>(value)};
    out.append(bytes, 4);
}

}  // namespace

// Written in place rather than through a MessageBuilder: this runs once per row of every result.
void ProtocolLayout::appendDataRow(std::string& out, const PGresult* result, int row) {
    const size_t start = out.size();
    out += 'D';
    appendInt32(out, 0);  // the length, once known
    const int count = PQnfields(result);
    out += static_cast<char>(count >> 8);
    out += static_cast<char>(count);
    for (int i = 0; i < count; ++i) {
        if (PQgetisnull(result, row, i)) {
            // A length of -1 marks NULL and no bytes follow, which keeps it distinct from an empty
            // string of length 0.
            appendInt32(out, static_cast<uint32_t>(-1));
            continue;
        }
        if (PQftype(result, i) == pg_oid::Interval) {
            // The interval text is rewritten, so its length must come from the new string and not
            // from PQgetlength.
            std::string text = kestovaIntervalText(PQgetvalue(result, row, i), PQfmod(result, i));
            appendInt32(out, static_cast<uint32_t>(text.size()));
            out += text;
            continue;
        }
        const int length = PQgetlength(result, row, i);
        appendInt32(out, static_cast<uint32_t>(length));
        out.append(PQgetvalue(result, row, i), static_cast<size_t>(length));
    }
    std::string length;
    // The length counts itself but not the type byte. One column holding "42" takes 1 + 4 + 2 + 4
    // + 2 = 13 bytes, so 12 is stored. Measuring from start keeps this right when the buffer
    // already holds other messages.
    appendInt32(length, static_cast<uint32_t>(out.size() - start - 1));
    out.replace(start + 1, 4, length);
}

std::string ProtocolLayout::dataRow(const std::vector<std::string>& values) {
    MessageBuilder message('D');
    message.int16(static_cast<int16_t>(values.size()));
    for (const auto& value : values) message.int32(static_cast<int32_t>(value.size())).bytes(value.data(), value.size());
    return message.finish();
}

std::string ProtocolLayout::commandDescription(const std::string& tag, int number, const std::string& copyText) {
    return MessageBuilder('m').str(tag).int16(static_cast<int16_t>(number)).str(copyText).finish();
}

std::string ProtocolLayout::commandComplete(const std::string& tag) { return MessageBuilder('C').str(tag).finish(); }

std::string ProtocolLayout::empty(char type) { return MessageBuilder(type).finish(); }

}  // namespace testserver
