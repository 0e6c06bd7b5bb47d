/*
 * Splits, rewrites and classifies SQL text without a full parser. skipLiteral recognises quotes,
 * comments and dollar quotes, and forEachCodeChar uses it to visit only the characters outside
 * them; splitting, marker numbering, word scanning and the dialect rewrite all rest on that walk.
 * backendStatements splits first and then runs toBackendDialect on each piece, which hands words
 * to backendWord and copies the rest unchanged. commandTagOf works from upper-cased words and
 * their parenthesis depth. Nothing is kept between calls.
 */
#include "StatementText.h"

#include <cctype>
#include <cstring>
#include <functional>

namespace testserver {
namespace {

// The cast matters: passing a negative char to the cctype functions is undefined, and bytes above
// 127 may be negative.
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Length of the quoted string, comment or dollar-quoted body starting at i, or 0 when the
// text at i is ordinary SQL.
size_t skipLiteral(const std::string& s, size_t i) {
    size_t n = s.size();
    char c = s[i];
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        // The newline is left out of the comment, so it is visited as ordinary white space.
        size_t end = s.find('\n', i);
        return (end == std::string::npos ? n : end) - i;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        int depth = 0;
        size_t j = i;
        while (j < n) {
            if (s[j] == '/' && j + 1 < n && s[j + 1] == '*') { ++depth; j += 2; continue; }
            if (s[j] == '*' && j + 1 < n && s[j + 1] == '/') { j += 2; if (--depth == 0) break; continue; }
            ++j;
        }
        return j - i;
    }
    if (c == '\'' || c == '"') {
        // Backslashes escape only in E'...' strings. The E must stand alone: in "name'x'" the e
        // belongs to a longer word, so the string is read as a plain one.
        bool backslashEscapes = c == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                                (i < 2 || !isIdentChar(s[i - 2]));
        size_t j = i + 1;
        while (j < n) {
            if (backslashEscapes && s[j] == '\\') { j += 2; continue; }
            if (s[j] == c) {
                // A doubled quote stands for one quote character and does not close the literal.
                if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    }
    // A dollar sign after an identifier character belongs to that identifier, as in a$b$. A tag
    // cannot begin with a digit, so $1 falls through as ordinary SQL.
    if (c == '$' && (i == 0 || !isIdentChar(s[i - 1]))) {
        size_t j = i + 1;
        while (j < n && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '_' ||
                         (j > i + 1 && std::isdigit(static_cast<unsigned char>(s[j])))))
            ++j;
        if (j < n && s[j] == '$') {
            std::string tag = s.substr(i, j + 1 - i);
            // The body ends only at the same complete tag, so $a$ ... $b$ ... $a$ is one literal.
            // Without a closing tag it takes the rest of the text.
            size_t end = s.find(tag, j + 1);
            return (end == std::string::npos ? n : end + tag.size()) - i;
        }
    }
    return 0;
}

// Calls visit for every character of ordinary SQL, passing its position.
void forEachCodeChar(const std::string& s, const std::function<void(size_t)>& visit) {
    size_t i = 0;
    while (i < s.size()) {
        size_t literal = skipLiteral(s, i);
        if (literal > 0) { i += literal; continue; }
        visit(i);
        ++i;
    }
}

// Whether anything but comments and white space is there.
bool holdsSql(const std::string& s) {
    bool sql = false;
    forEachCodeChar(s, [&](size_t i) { sql = sql || !std::isspace(static_cast<unsigned char>(s[i])); });
    return sql;
}

std::string trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos) return std::string();
    size_t end = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(begin, end - begin + 1);
}

// Upper-cased words of ordinary SQL with their parenthesis depth, in order.
struct Word {
    std::string text;
    int depth;
};

std::vector<Word> wordsOf(const std::string& s) {
    std::vector<Word> words;
    int depth = 0;
    size_t previous = std::string::npos;
    bool inWord = false;
    forEachCodeChar(s, [&](size_t i) {
        bool contiguous = previous != std::string::npos && previous + 1 == i;
        previous = i;
        char c = s[i];
        if (c == '(') ++depth;
        if (c == ')') --depth;
        char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (inWord && contiguous && isIdentChar(c)) {
            words.back().text.push_back(upper);
            return;
        }
        inWord = false;
        bool letter = std::isalpha(static_cast<unsigned char>(c)) || c == '_';
        // A letter that directly follows a digit or a dollar sign starts no word, so 1abc yields
        // none.
        if (letter && !(contiguous && isIdentChar(s[i - 1]))) {
            words.push_back({std::string(1, upper), depth});
            inWord = true;
        }
    });
    return words;
}

// The code vector needs one flag for each character of s, true where forEachCodeChar visits it; a
// cleared flag stops the scan at a literal or comment.
size_t skipBlanks(const std::string& s, const std::vector<bool>& code, size_t i) {
    while (i < s.size() && code[i] && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// The end of parentheses in ordinary SQL from pos (blanks before them allowed) that hold only
// blanks and characters of inside, or npos.
size_t parenthesesEnd(const std::string& s, const std::vector<bool>& code, size_t pos, const char* inside) {
    pos = skipBlanks(s, code, pos);
    if (pos >= s.size() || !code[pos] || s[pos] != '(') return std::string::npos;
    // For "(10)" at position 0 the loop stops on the ")" at 3 and the result is 4, just past it.
    // With an empty inside only blanks may stand between the parentheses.
    for (++pos; pos < s.size() && code[pos] && s[pos] != ')'; ++pos) {
        if (!std::isspace(static_cast<unsigned char>(s[pos])) && std::strchr(inside, s[pos]) == nullptr)
            return std::string::npos;
    }
    return pos < s.size() && code[pos] ? pos + 1 : std::string::npos;
}

std::string upperCase(const std::string& word) {
    std::string upper;
    for (char c : word) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return upper;
}

// The server's type names that PostgreSQL lacks, as the types that stand for them here: "long
// varchar" is text, "long varbinary" the long_varbinary domain, "varbinary" bytea; their length
// goes, as these take none, and "binary(n)" loses its length only. Empty for any other word.
std::string backendTypeName(const std::string& s, const std::vector<bool>& code, const std::string& upper,
                            size_t& end) {
    std::string type;
    size_t typeEnd = end;
    if (upper == "LONG") {
        // For "long varchar(10)" end comes in as 4, the second word spans 5 to 12, and the length
        // moves end to 16, so all of it becomes "text".
        size_t next = skipBlanks(s, code, end);
        size_t nextEnd = next;
        while (nextEnd < s.size() && code[nextEnd] && isIdentChar(s[nextEnd])) ++nextEnd;
        std::string second = upperCase(s.substr(next, nextEnd - next));
        // Returning before end is changed lets the caller treat LONG as an ordinary word.
        if (second != "VARCHAR" && second != "VARBINARY") return std::string();
        type = second == "VARCHAR" ? "text" : "long_varbinary";
        typeEnd = nextEnd;
    } else if (upper == "VARBINARY") {
        type = "bytea";
    } else if (upper == "BINARY" && parenthesesEnd(s, code, end, "0123456789") != std::string::npos) {
        type = "binary";
    } else {
        return std::string();
    }
    // The length is optional; without one, end stops right after the type name.
    size_t lengthEnd = parenthesesEnd(s, code, typeEnd, "0123456789");
    end = lengthEnd == std::string::npos ? typeEnd : lengthEnd;
    return type;
}

// The replacement of a word of ordinary SQL that ends at end; end moves past what it replaces.
std::string backendWord(const std::string& s, const std::vector<bool>& code, const std::string& word, size_t& end) {
    std::string upper = upperCase(word);
    // The name becomes a string literal in upper case: sql_tsi_day turns into 'SQL_TSI_DAY'.
    if (upper.rfind("SQL_TSI_", 0) == 0) return "'" + upper + "'";
    std::string type = backendTypeName(s, code, upper, end);
    if (!type.empty()) return type;
    bool niladic = upper == "CURRENT_DATE" || upper == "CURRENT_TIME" || upper == "CURRENT_TIMESTAMP";
    if (!niladic && upper != "USER") return word;
    size_t emptyEnd = parenthesesEnd(s, code, end, "");
    // Without empty parentheses the word is already valid PostgreSQL and keeps its spelling and
    // position.
    if (emptyEnd == std::string::npos) return word;
    end = emptyEnd;
    // USER is a reserved word in PostgreSQL, so a function of that name can only be called with
    // quotes around it.
    return niladic ? word : "\"user\"()";
}

std::string toBackendDialect(const std::string& s) {
    std::vector<bool> code(s.size(), false);
    // The flags are computed once for the whole statement, because the helpers look ahead of the
    // current word and must not read into literals.
    forEachCodeChar(s, [&](size_t i) { code[i] = true; });
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        // A word after a dot is a qualified name and stays untouched, so t.user() is not
        // rewritten.
        bool wordStart = code[i] && (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '_') &&
                         (i == 0 || !(isIdentChar(s[i - 1]) || s[i - 1] == '.'));
        if (!wordStart) {
            out.push_back(s[i++]);
            continue;
        }
        size_t end = i;
        while (end < s.size() && code[end] && isIdentChar(s[end])) ++end;
        std::string word = s.substr(i, end - i);
        // backendWord may move end past a length or empty parentheses, and copying resumes there,
        // so the replaced text is not repeated.
        out += backendWord(s, code, word, end);
        i = end;
    }
    return out;
}

std::string queryTagOf(const std::string& keyword) {
    if (keyword == "SELECT" || keyword == "VALUES" || keyword == "TABLE") return "SELECT";
    return keyword;
}

}  // namespace

std::vector<std::string> splitStatements(const std::string& text) {
    std::vector<std::string> statements;
    size_t start = 0;
    // Takes the text from start up to end, so "a; ;b" gives "a" and "b" and drops the blank piece
    // between them.
    auto add = [&](size_t end) {
        std::string statement = trim(text.substr(start, end - start));
        if (holdsSql(statement)) statements.push_back(statement);
    };
    forEachCodeChar(text, [&](size_t i) {
        if (text[i] != ';') return;
        add(i);
        start = i + 1;
    });
    // The last statement needs no semicolon, so whatever follows the final one is added here.
    add(text.size());
    return statements;
}

std::vector<std::string> backendStatements(const std::string& text) {
    std::vector<std::string> statements = splitStatements(text);
    for (auto& statement : statements) statement = toBackendDialect(statement);
    return statements;
}

std::string toPositionalMarkers(const std::string& statement, int& markerCount) {
    markerCount = 0;
    std::string out;
    size_t copied = 0;
    forEachCodeChar(statement, [&](size_t i) {
        if (statement[i] != '?') return;
        // Text since the last marker is copied in one piece, which carries skipped literals and
        // comments along: "a = ? AND b = '?'" becomes "a = $1 AND b = '?'".
        out.append(statement, copied, i - copied);
        out += "$" + std::to_string(++markerCount);
        copied = i + 1;
    });
    out.append(statement, copied, std::string::npos);
    return out;
}

std::string commandTagOf(const std::string& statement) {
    std::vector<Word> words = wordsOf(statement);
    if (words.empty()) return std::string();
    const std::string& first = words[0].text;
    if (first == "WITH") {
        // Queries inside the WITH list stand in parentheses at depth 1 or more, so the first verb
        // at depth 0 is the main one: "WITH x AS (SELECT 1) INSERT INTO t ..." gives INSERT.
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i].text;
            if (words[i].depth == 0 && (w == "SELECT" || w == "VALUES" || w == "TABLE" || w == "INSERT" ||
                                        w == "UPDATE" || w == "DELETE" || w == "MERGE"))
                return queryTagOf(w);
        }
        return "SELECT";
    }
    if (first == "COPY") {
        // The depth test keeps a column called local in the parenthesised column list from
        // counting.
        for (const auto& w : words)
            if (w.text == "LOCAL" && w.depth == 0) return "COPY_LOCAL";
    }
    return queryTagOf(first);
}

bool changesRows(const std::string& tag) {
    // COPY_LOCAL is a separate tag and gives false here.
    return tag == "INSERT" || tag == "UPDATE" || tag == "DELETE" || tag == "MERGE" || tag == "COPY";
}

}  // namespace testserver
