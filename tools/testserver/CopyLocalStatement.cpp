/*
 * Turns the text of a COPY ... FROM LOCAL statement into a CopyLocalStatement, and builds the COPY
 * that PostgreSQL runs for it. The text is first cut into tokens that remember their offsets; the
 * parser then walks them with one position, pos_, which its helpers move past whatever they
 * accept. Keywords are matched on upper-cased tokens, but the target is cut from the original
 * text, so its case, quotes and column list reach PostgreSQL as written.
 */
#include "CopyLocalStatement.h"

#include <cctype>
#include <stdexcept>

namespace testserver {
namespace {

// A literal's text has lost its quotes, so the word FROM and the literal 'FROM' differ in kind
// alone; that is why isWord and isSymbol test the kind as well as the text.
struct Token {
    enum Kind { Word, Literal, Symbol } kind;
    std::string text;  // upper-cased word, literal value, or the symbol
    size_t start;      // offset in the statement
};

std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c)) {
            ++i;
        } else if (c == '\'') {
            size_t start = i++;
            std::string value;
            while (i < s.size()) {
                // Tested before the closing quote, or 'it''s' would end after "it"; this way it
                // yields it's.
                if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') {
                    value.push_back('\'');
                    i += 2;
                } else if (s[i] == '\'') {
                    ++i;
                    break;
                } else {
                    value.push_back(s[i++]);
                }
            }
            tokens.push_back({Token::Literal, value, start});
        } else if (std::isalnum(c) || c == '_' || c == '"' || c == '.') {
            size_t start = i;
            std::string word;
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '"' ||
                                    s[i] == '.'))
                word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++]))));
            tokens.push_back({Token::Word, word, start});
        } else {
            tokens.push_back({Token::Symbol, std::string(1, s[i]), i});
            ++i;
        }
    }
    return tokens;
}

// Reverses what tokenize does to a literal: quotes inside are doubled again, so a value of one
// quote becomes ''''.
std::string quoteLiteral(const std::string& value) {
    std::string out = "'";
    for (char c : value) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

class Parser {
public:
    explicit Parser(const std::string& text) : text_(text), tokens_(tokenize(text)) {}

    CopyLocalStatement parse() {
        CopyLocalStatement statement;
        expectWord("COPY");
        // With nothing after COPY this is the end of the text, and the search for FROM then
        // reports the error.
        size_t targetStart = pos_ < tokens_.size() ? tokens_[pos_].start : text_.size();
        while (pos_ < tokens_.size() && !isWord("FROM")) ++pos_;
        if (pos_ >= tokens_.size()) throw std::invalid_argument("COPY LOCAL needs FROM LOCAL");
        // For "COPY t (a, b) FROM LOCAL 'x'" the target starts at 5 and FROM at 14, so nine
        // characters are cut and trimmed to "t (a, b)".
        statement.target = trim(text_.substr(targetStart, tokens_[pos_].start - targetStart));
        if (statement.target.empty()) throw std::invalid_argument("COPY LOCAL needs a table");
        expectWord("FROM");
        expectWord("LOCAL");
        if (isWord("STDIN")) {
            ++pos_;
        } else {
            statement.files.push_back(literal());
            while (isSymbol(",")) {
                ++pos_;
                statement.files.push_back(literal());
            }
        }
        while (pos_ < tokens_.size()) option(statement);
        return statement;
    }

private:
    // Each call moves pos_ forward or throws, which is what ends the loop in parse(). An option
    // given twice keeps its last value.
    void option(CopyLocalStatement& statement) {
        if (isSymbol(";")) {
            ++pos_;
        } else if (isWord("NATIVE")) {
            ++pos_;
            statement.native = true;
        } else if (isWord("AUTO") || isWord("DIRECT")) {
            // Where the server stores the rows; one place here.
            ++pos_;
        } else if (isWord("NO")) {
            // Accepted as is: a load commits only the transaction it opened itself.
            ++pos_;
            expectWord("COMMIT");
        } else if (isWord("DELIMITER")) {
            ++pos_;
            statement.delimiter = literal();
        } else if (isWord("EXCEPTIONS")) {
            ++pos_;
            statement.exceptionsFile = literal();
        } else if (isWord("REJECTED")) {
            ++pos_;
            expectWord("DATA");
            statement.rejectedFile = literal();
        } else {
            // Indexing is in range because parse() calls this only while tokens are left.
            throw std::invalid_argument("COPY LOCAL option not supported here: " + tokens_[pos_].text);
        }
    }

    bool isWord(const char* word) const {
        return pos_ < tokens_.size() && tokens_[pos_].kind == Token::Word && tokens_[pos_].text == word;
    }
    bool isSymbol(const char* symbol) const {
        return pos_ < tokens_.size() && tokens_[pos_].kind == Token::Symbol && tokens_[pos_].text == symbol;
    }
    void expectWord(const char* word) {
        if (!isWord(word)) throw std::invalid_argument(std::string("COPY LOCAL: expected ") + word);
        ++pos_;
    }
    std::string literal() {
        if (pos_ >= tokens_.size() || tokens_[pos_].kind != Token::Literal)
            throw std::invalid_argument("COPY LOCAL: expected a quoted file name or value");
        return tokens_[pos_++].text;
    }
    static std::string trim(const std::string& s) {
        size_t begin = s.find_first_not_of(" \t\r\n");
        size_t end = s.find_last_not_of(" \t\r\n");
        return begin == std::string::npos ? std::string() : s.substr(begin, end - begin + 1);
    }

    // Held by reference: the string must outlive the parser. parseCopyLocal builds and uses the
    // parser within one expression.
    const std::string& text_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
};

}  // namespace

std::string CopyLocalStatement::backendCopy() const {
    if (native) return "COPY " + target + " FROM STDIN";
    // The delimiter was unquoted by the parser, so it is quoted anew: | gives DELIMITER '|'.
    return "COPY " + target + " FROM STDIN WITH (FORMAT csv, DELIMITER " + quoteLiteral(delimiter) + ")";
}

CopyLocalStatement parseCopyLocal(const std::string& statement) { return Parser(statement).parse(); }

}  // namespace testserver
