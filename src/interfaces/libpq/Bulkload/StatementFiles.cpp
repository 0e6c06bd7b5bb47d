/*
 * Finds the client files that a COPY text spells out as string literals, so that names asked for
 * later can be compared with them. The constructor runs the text through a scanner, which drops
 * whitespace, comments and quoted identifiers and yields words, literals and symbols. It then
 * looks for short token patterns and fills the three public lists, which the lookups search. No
 * grammar is checked: a keyword without the expected tokens after it adds nothing.
 */
#include "Bulkload/StatementFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Protocol
{
namespace
{
struct Token
{
    enum Kind { Word, Literal, Symbol } kind;
    std::string text; // upper-cased word, decoded literal value, or the symbol
};

// Bytes from 0x80 up count as word characters, so a multibyte UTF-8 character stays inside one
// word instead of breaking into symbols.
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

class Scanner
{
public:
    explicit Scanner(const std::string& text) : m_text(text), m_pos(0) {}

    // The loop ends because skipNoise returns true only with a character left to read, and next
    // consumes at least one even when it yields no token.
    std::vector<Token> tokens()
    {
        std::vector<Token> out;
        while (skipNoise())
        {
            Token token;
            if (next(token))
            {
                out.push_back(token);
            }
        }
        return out;
    }

private:
    // compare clamps the range at the end of the text, so a lone "-" as last character does not
    // match "--". m_pos must not exceed the text size, or compare throws.
    bool at(const char* s) const { return m_text.compare(m_pos, std::strlen(s), s) == 0; }
    // Past the end this gives a NUL, which lets callers look ahead without a length check.
    char peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }

    // Skips whitespace and comments; false at the end of the text.
    bool skipNoise()
    {
        while (m_pos < m_text.size())
        {
            if (std::isspace(static_cast<unsigned char>(peek())))
            {
                ++m_pos;
            }
            else if (at("--"))
            {
                const size_t end = m_text.find('\n', m_pos);
                m_pos = end == std::string::npos ? m_text.size() : end + 1;
            }
            else if (at("/*"))
            {
                skipBlockComment();
            }
            else
            {
                return true;
            }
        }
        return false;
    }

    void skipBlockComment()
    {
        int depth = 0;
        while (m_pos < m_text.size())
        {
            if (at("/*"))
            {
                ++depth;
                m_pos += 2;
            }
            else if (at("*/"))
            {
                m_pos += 2;
                if (--depth == 0)
                {
                    return;
                }
            }
            else
            {
                ++m_pos;
            }
        }
    }

    // Reads one token; false for one that names nothing (a quoted identifier
    // or an undecoded literal form).
    bool next(Token& token)
    {
        const char c = peek();
        if (c == '\'')
        {
            ++m_pos;
            token = {Token::Literal, quoted(false)};
            return true;
        }
        // The prefixed forms must be tried before words, since E and U are word characters and
        // would otherwise be split from their literal.
        if ((c == 'E' || c == 'e') && peek(1) == '\'')
        {
            m_pos += 2;
            token = {Token::Literal, quoted(true)};
            return true;
        }
        if ((c == 'U' || c == 'u') && peek(1) == '&' && peek(2) == '\'')
        {
            m_pos += 3;
            // The value is discarded, but the literal must still be read to its closing quote, or
            // its content would be scanned as keywords and names.
            quoted(false);
            return false;
        }
        if (c == '"')
        {
            skipQuotedIdentifier();
            return false;
        }
        // A dollar is also a word character, so when no dollar quote opens here, as in $1, control
        // falls through to the word branch.
        if (c == '$' && dollarQuoted(token))
        {
            return true;
        }
        if (isWordChar(static_cast<unsigned char>(c)))
        {
            token = {Token::Word, word()};
            return true;
        }
        ++m_pos;
        token = {Token::Symbol, std::string(1, c)};
        return true;
    }

    // Upper-casing here is what lets the keyword tests compare with plain upper-case strings;
    // literals keep their case.
    std::string word()
    {
        std::string text;
        while (m_pos < m_text.size() && isWordChar(static_cast<unsigned char>(peek())))
        {
            text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(peek()))));
            ++m_pos;
        }
        return text;
    }

    // The value of a literal whose opening quote was read.
    std::string quoted(bool backslashEscapes)
    {
        std::string value;
        while (m_pos < m_text.size())
        {
            const char c = m_text[m_pos++];
            if (c == '\'')
            {
                // A doubled quote stands for one quote, so 'it''s' yields it's; a single one ends
                // the literal. Without a closing quote the value runs to the end of the text.
                if (peek() != '\'')
                {
                    break;
                }
                ++m_pos;
                value.push_back('\'');
            }
            else if (c == '\\' && backslashEscapes && m_pos < m_text.size())
            {
                value.push_back(unescaped(m_text[m_pos++]));
            }
            else
            {
                value.push_back(c);
            }
        }
        return value;
    }

    // Characters without a case here stand for themselves, which covers an escaped backslash or
    // quote.
    static char unescaped(char c)
    {
        switch (c)
        {
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return c;
        }
    }

    // A doubled quote belongs to the identifier, so "a""b" is skipped as one piece.
    void skipQuotedIdentifier()
    {
        ++m_pos;
        while (m_pos < m_text.size())
        {
            if (m_text[m_pos++] == '"')
            {
                if (peek() != '"')
                {
                    return;
                }
                ++m_pos;
            }
        }
    }

    // A $tag$...$tag$ literal; false (nothing read) when the dollar opens none.
    bool dollarQuoted(Token& token)
    {
        // Scans the tag without moving m_pos, so that a failed attempt leaves the dollar for the
        // caller. A digit may not come first in the tag.
        size_t end = m_pos + 1;
        while (end < m_text.size() && (std::isalpha(static_cast<unsigned char>(m_text[end])) || m_text[end] == '_' ||
                                       (end > m_pos + 1 && std::isdigit(static_cast<unsigned char>(m_text[end])))))
        {
            ++end;
        }
        if (end >= m_text.size() || m_text[end] != '$')
        {
            return false;
        }
        // The tag includes both dollars. For $a$x$a$ it is "$a$", the body starts at 3, the
        // closing tag is found at 4, the value is "x" and m_pos becomes 7. Nothing inside the body
        // is decoded.
        const std::string tag = m_text.substr(m_pos, end + 1 - m_pos);
        const size_t bodyStart = end + 1;
        const size_t close = m_text.find(tag, bodyStart);
        const size_t bodyEnd = close == std::string::npos ? m_text.size() : close;
        token = {Token::Literal, m_text.substr(bodyStart, bodyEnd - bodyStart)};
        m_pos = close == std::string::npos ? m_text.size() : close + tag.size();
        return true;
    }

    // Held by reference, so the text must outlive the scanner; the tokens own copies of their
    // strings.
    const std::string& m_text;
    size_t m_pos;
};

// Checking the kind keeps a literal such as 'FROM' from passing as the keyword. The bounds check
// here and in the two helpers below lets callers probe beyond the last token.
bool isWord(const std::vector<Token>& tokens, size_t i, const char* word)
{
    return i < tokens.size() && tokens[i].kind == Token::Word && tokens[i].text == word;
}

bool isLiteral(const std::vector<Token>& tokens, size_t i)
{
    return i < tokens.size() && tokens[i].kind == Token::Literal;
}

bool isComma(const std::vector<Token>& tokens, size_t i)
{
    return i < tokens.size() && tokens[i].kind == Token::Symbol && tokens[i].text == ",";
}

// Exact, case-sensitive comparison: a glob pattern matches only its own spelling, not the files it
// would expand to.
bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace

// Repeated clauses add to the lists instead of replacing earlier names.
StatementFiles::StatementFiles(const std::string& statement)
{
    const std::vector<Token> tokens = Scanner(statement).tokens();
    for (size_t i = 0; i < tokens.size(); ++i)
    {
        if (isWord(tokens, i, "FROM") && isWord(tokens, i + 1, "LOCAL"))
        {
            // A list of literals: 'a' [, 'b' ...]
            for (size_t j = i + 2; isLiteral(tokens, j); j += 2)
            {
                // For FROM LOCAL 'a', 'b' with FROM at 0, j is 2 and then 4, stepping over the
                // comma at 3. The list ends at the first literal without a comma after it, or at a
                // comma without a literal after it.
                inputs.push_back(tokens[j].text);
                if (!isComma(tokens, j + 1))
                {
                    break;
                }
            }
        }
        else if (isWord(tokens, i, "EXCEPTIONS") && isLiteral(tokens, i + 1))
        {
            exceptionsFiles.push_back(tokens[i + 1].text);
        }
        else if (isWord(tokens, i, "REJECTED") && isWord(tokens, i + 1, "DATA") && isLiteral(tokens, i + 2))
        {
            rejectedFiles.push_back(tokens[i + 2].text);
        }
    }
}

bool StatementFiles::namesInput(const std::string& name) const { return contains(inputs, name); }

bool StatementFiles::namesExceptionsFile(const std::string& name) const { return contains(exceptionsFiles, name); }

bool StatementFiles::namesRejectedFile(const std::string& name) const { return contains(rejectedFiles, name); }

} // namespace Protocol
