#include "StatementText.h"

#include <cctype>
#include <functional>

namespace testserver {
namespace {

bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// Length of the quoted string, comment or dollar-quoted body starting at i, or 0 when the
// text at i is ordinary SQL.
size_t skipLiteral(const std::string& s, size_t i) {
    size_t n = s.size();
    char c = s[i];
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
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
        bool backslashEscapes = c == '\'' && i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e') &&
                                (i < 2 || !isIdentChar(s[i - 2]));
        size_t j = i + 1;
        while (j < n) {
            if (backslashEscapes && s[j] == '\\') { j += 2; continue; }
            if (s[j] == c) {
                if (j + 1 < n && s[j + 1] == c) { j += 2; continue; }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    }
    if (c == '$' && (i == 0 || !isIdentChar(s[i - 1]))) {
        size_t j = i + 1;
        while (j < n && (std::isalpha(static_cast<unsigned char>(s[j])) || s[j] == '_' ||
                         (j > i + 1 && std::isdigit(static_cast<unsigned char>(s[j])))))
            ++j;
        if (j < n && s[j] == '$') {
            std::string tag = s.substr(i, j + 1 - i);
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

std::string trim(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos) return std::string();
    size_t end = s.find_last_not_of(" \t\r\n\f\v");
    return s.substr(begin, end - begin + 1);
}

// Upper-cased words of ordinary SQL with their place in the text and their parenthesis depth,
// in order.
struct Word {
    std::string text;
    int depth;
    size_t begin;
    size_t end;
};

std::vector<Word> wordsOf(const std::string& s) {
    std::vector<Word> words;
    int depth = 0;
    size_t i = 0;
    while (i < s.size()) {
        size_t literal = skipLiteral(s, i);
        if (literal > 0) { i += literal; continue; }
        char c = s[i];
        if (c == '(') ++depth;
        if (c == ')') --depth;
        bool starts = (std::isalpha(static_cast<unsigned char>(c)) || c == '_') && (i == 0 || !isIdentChar(s[i - 1]));
        if (!starts) { ++i; continue; }
        Word word{std::string(), depth, i, i};
        while (word.end < s.size() && isIdentChar(s[word.end]))
            word.text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(s[word.end++]))));
        i = word.end;
        words.push_back(word);
    }
    return words;
}

bool onlySpaceBetween(const std::string& s, size_t begin, size_t end) {
    return s.find_first_not_of(" \t\r\n\f\v", begin) >= end;
}

// The end of a length such as "(100)" right after position i, or i when none follows.
size_t afterLength(const std::string& s, size_t i) {
    size_t j = s.find_first_not_of(" \t\r\n\f\v", i);
    if (j == std::string::npos || s[j] != '(') return i;
    size_t close = s.find(')', j);
    if (close == std::string::npos || s.find_first_not_of("0123456789 \t\r\n\f\v", j + 1) != close) return i;
    return close + 1;
}

std::string queryTagOf(const std::string& keyword) {
    if (keyword == "SELECT" || keyword == "VALUES" || keyword == "TABLE") return "SELECT";
    return keyword;
}

}  // namespace

std::vector<std::string> splitStatements(const std::string& text) {
    std::vector<std::string> statements;
    size_t start = 0;
    auto add = [&](size_t end) {
        std::string statement = trim(text.substr(start, end - start));
        if (!statement.empty()) statements.push_back(statement);
    };
    forEachCodeChar(text, [&](size_t i) {
        if (text[i] != ';') return;
        add(i);
        start = i + 1;
    });
    add(text.size());
    return statements;
}

std::string toPositionalMarkers(const std::string& statement, int& markerCount) {
    markerCount = 0;
    std::string out;
    size_t copied = 0;
    forEachCodeChar(statement, [&](size_t i) {
        if (statement[i] != '?') return;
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
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string& w = words[i].text;
            if (words[i].depth == 0 && (w == "SELECT" || w == "VALUES" || w == "TABLE" || w == "INSERT" ||
                                        w == "UPDATE" || w == "DELETE" || w == "MERGE"))
                return queryTagOf(w);
        }
        return "SELECT";
    }
    if (first == "COPY") {
        for (const auto& w : words)
            if (w.text == "LOCAL" && w.depth == 0) return "COPY_LOCAL";
    }
    return queryTagOf(first);
}

std::string withBackendTypeNames(const std::string& statement) {
    std::vector<Word> words = wordsOf(statement);
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const Word& word = words[i];
        std::string type;
        size_t end = word.end;
        bool longType = word.text == "LONG" && i + 1 < words.size() &&
                        (words[i + 1].text == "VARCHAR" || words[i + 1].text == "VARBINARY") &&
                        onlySpaceBetween(statement, word.end, words[i + 1].begin);
        if (longType) {
            type = words[i + 1].text == "VARCHAR" ? "text" : "long_varbinary";
            end = words[++i].end;
        } else if (word.text == "VARBINARY") {
            type = "bytea";
        } else if (word.text == "BINARY" && afterLength(statement, end) != end) {
            type = "binary";
        } else {
            continue;
        }
        out.append(statement, copied, word.begin - copied);
        out += type;
        copied = afterLength(statement, end);
    }
    out.append(statement, copied, std::string::npos);
    return out;
}

bool changesRows(const std::string& tag) {
    return tag == "INSERT" || tag == "UPDATE" || tag == "DELETE" || tag == "MERGE" || tag == "COPY";
}

}  // namespace testserver
