/*
 * Recognises a single-row INSERT whose values are all plain ? markers and works out what a bulk
 * load of it needs: a COPY command for the same columns, or the type modifiers of those columns.
 * tokenize() cuts up the text, Shape checks the order of the tokens, and the two functions that
 * ask the catalog build on the result. An INSERT of another shape is no error: it yields nothing,
 * an empty command or modifiers of -1.
 */
#include "BulkInsertStatement.h"

#include <cctype>

namespace testserver {
namespace {

// The offsets point into the original text, so names can be cut out as the client wrote them
// although text is upper-cased. In INSERT INTO t VALUES (?) the token T spans 12 to 13.
struct Token {
    std::string text;  // upper-cased for a bare word
    size_t start;
    size_t end;
    bool word;
};

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Words, quoted identifiers and the few symbols the shape allows; nothing for anything else.
std::optional<std::vector<Token>> tokenize(const std::string& s) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        const size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '"') {
            for (++i; i < s.size(); ++i) {
                if (s[i] != '"') continue;
                // A doubled quote is part of the name: "a""b" is one token of six characters.
                if (i + 1 < s.size() && s[i + 1] == '"') {
                    ++i;
                    continue;
                }
                break;
            }
            if (i >= s.size()) return std::nullopt;
            ++i;
            // Not a word, so a quoted "VALUES" is not taken for the keyword.
            tokens.push_back({s.substr(start, i - start), start, i, false});
        } else if (isWordChar(c)) {
            std::string word;
            while (i < s.size() && isWordChar(s[i])) word += static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
            tokens.push_back({word, start, i, true});
        } else if (c == '(' || c == ')' || c == ',' || c == '?' || c == '.' || c == ';') {
            ++i;
            tokens.push_back({std::string(1, c), start, i, false});
        } else {
            // String literals, operators and comments end up here, which rules the statement out.
            return std::nullopt;
        }
    }
    return tokens;
}

// Walks the tokens once, left to right. text_ is a reference, so the string has to outlive the
// object.
class Shape {
public:
    Shape(const std::string& text, std::vector<Token> tokens) : text_(text), tokens_(std::move(tokens)) {}

    std::optional<BulkInsertStatement> parse() {
        BulkInsertStatement statement;
        if (!word("INSERT") || !word("INTO")) return std::nullopt;
        // The target is whatever stands before the column list or VALUES, cut from the text in one
        // piece, so a dotted or quoted name keeps its spelling.
        const size_t targetStart = pos_;
        while (pos_ < tokens_.size() && !is("(") && !isWord("VALUES")) ++pos_;
        if (pos_ == targetStart || pos_ >= tokens_.size()) return std::nullopt;
        statement.target = text_.substr(tokens_[targetStart].start, tokens_[pos_ - 1].end - tokens_[targetStart].start);
        if (symbol("(")) {
            do {
                if (pos_ >= tokens_.size() || (!tokens_[pos_].word && tokens_[pos_].text[0] != '"')) return std::nullopt;
                const Token& column = tokens_[pos_++];
                statement.columns.push_back(text_.substr(column.start, column.end - column.start));
            } while (symbol(","));
            if (!symbol(")")) return std::nullopt;
        }
        if (!word("VALUES") || !symbol("(")) return std::nullopt;
        do {
            // A number such as 5 passes the tokenizer as a word and is turned down here.
            if (!symbol("?")) return std::nullopt;
            ++statement.valueCount;
        } while (symbol(","));
        if (!symbol(")")) return std::nullopt;
        symbol(";");
        // More rows, as in VALUES (?), (?), or a second statement leave tokens over.
        if (pos_ != tokens_.size()) return std::nullopt;
        if (!statement.columns.empty() && statement.columns.size() != statement.valueCount) return std::nullopt;
        return statement;
    }

private:
    bool is(const char* symbol) const { return pos_ < tokens_.size() && !tokens_[pos_].word && tokens_[pos_].text == symbol; }
    bool isWord(const char* word) const { return pos_ < tokens_.size() && tokens_[pos_].word && tokens_[pos_].text == word; }
    // These two step forward only on a match, so testing for an optional part that is absent
    // leaves the position where it was.
    bool symbol(const char* s) { return is(s) ? (++pos_, true) : false; }
    bool word(const char* w) { return isWord(w) ? (++pos_, true) : false; }

    const std::string& text_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

// The table's first columns, quoted as identifiers, in their order.
std::vector<std::string> leadingColumns(BackendSession& backend, const std::string& target, size_t count) {
    // to_regclass gives null for an unknown table, which yields no rows. Dropped columns keep
    // their row in pg_attribute and have to be filtered out, or the values would shift against the
    // columns.
    const std::string countText = std::to_string(count);
    const char* values[] = {target.c_str(), countText.c_str()};
    ResultPtr result(PQexecParams(backend.raw(),
                                  "SELECT quote_ident(attname) FROM pg_attribute WHERE attrelid = to_regclass($1) "
                                  "AND attnum > 0 AND NOT attisdropped ORDER BY attnum LIMIT $2::int",
                                  2, nullptr, values, nullptr, nullptr, 0));
    std::vector<std::string> columns;
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return columns;
    for (int row = 0; row < PQntuples(result.get()); ++row) columns.push_back(PQgetvalue(result.get(), row, 0));
    return columns;
}

// A column name as PostgreSQL stores it: a quoted one as written, a bare one folded to lower case.
std::string storedName(const std::string& written) {
    std::string name;
    if (!written.empty() && written[0] == '"') {
        // The bounds leave out the outer quotes: "a""b" becomes a"b.
        for (size_t i = 1; i + 1 < written.size(); ++i) {
            name += written[i];
            if (written[i] == '"') ++i;  // a doubled quote stands for one
        }
        return name;
    }
    for (char c : written) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The name is as stored, without quoting, to be compared with storedName(). typmod is -1 for a
// type without a modifier.
struct TableColumn {
    std::string name;
    uint32_t type;
    int32_t typmod;
};

// A catalog read rather than a statement on the table: it cannot fail the client's transaction.
std::vector<TableColumn> tableColumns(BackendSession& backend, const std::string& target) {
    const char* values[] = {target.c_str()};
    ResultPtr result(PQexecParams(backend.raw(),
                                  "SELECT attname, atttypid, atttypmod FROM pg_attribute WHERE attrelid = "
                                  "to_regclass($1) AND attnum > 0 AND NOT attisdropped ORDER BY attnum",
                                  1, nullptr, values, nullptr, nullptr, 0));
    std::vector<TableColumn> columns;
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return columns;
    for (int row = 0; row < PQntuples(result.get()); ++row)
        columns.push_back({PQgetvalue(result.get(), row, 0),
                           static_cast<uint32_t>(std::stoul(PQgetvalue(result.get(), row, 1))),
                           std::stoi(PQgetvalue(result.get(), row, 2))});
    return columns;
}

}  // namespace

std::optional<BulkInsertStatement> parseBulkInsert(const std::string& text) {
    std::optional<std::vector<Token>> tokens = tokenize(text);
    if (!tokens) return std::nullopt;
    return Shape(text, std::move(*tokens)).parse();
}

std::string streamingCommandFor(BackendSession& backend, const std::string& insertText) {
    std::optional<BulkInsertStatement> insert = parseBulkInsert(insertText);
    if (!insert) return "";
    std::vector<std::string> columns = insert->columns;
    if (columns.empty()) columns = leadingColumns(backend, insert->target, insert->valueCount);
    // Differs when the table has fewer columns than values or the lookup failed; as there is at
    // least one marker, an empty list cannot pass.
    if (columns.size() != insert->valueCount) return "";
    std::string list;
    for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + column;
    // For INSERT INTO t VALUES (?, ?) on a table with a, b and c this gives COPY t (a, b) FROM
    // LOCAL STDIN NATIVE AUTO.
    return "COPY " + insert->target + " (" + list + ") FROM LOCAL STDIN NATIVE AUTO";
}

std::vector<int32_t> parameterTypmodsFor(BackendSession& backend, const std::string& insertText,
                                         const std::vector<uint32_t>& paramTypes) {
    // An early return still has one entry per parameter, -1 meaning no modifier known.
    std::vector<int32_t> typmods(paramTypes.size(), -1);
    std::optional<BulkInsertStatement> insert = parseBulkInsert(insertText);
    if (!insert || insert->valueCount != paramTypes.size()) return typmods;
    std::vector<TableColumn> table = tableColumns(backend, insert->target);
    for (size_t i = 0; i < typmods.size(); ++i) {
        const TableColumn* column = nullptr;
        // Without a column list the values go to the table's columns by position, with one by
        // name.
        if (insert->columns.empty()) {
            if (i < table.size()) column = &table[i];
        } else {
            const std::string name = storedName(insert->columns[i]);
            for (const TableColumn& candidate : table)
                if (candidate.name == name) column = &candidate;
        }
        // A modifier only has meaning for its own type. A varchar(20) column has typmod 24, the
        // length plus 4, which a varchar parameter takes over; a text parameter for that column
        // stays at -1.
        if (column != nullptr && column->type == paramTypes[i]) typmods[i] = column->typmod;
    }
    return typmods;
}

}  // namespace testserver
