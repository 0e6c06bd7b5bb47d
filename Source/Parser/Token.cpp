/*
 * Renders tokens back into SQL text, compares them, and supplies the fixed tokens used in
 * translating escape clauses. Rendering puts the opening marker, the text, the closing marker and
 * the delimiter together in that order. Comparisons fold ASCII letter case, so a fixed token
 * written in lower case matches a keyword in whatever case the statement has it. Each fixed token
 * is a function-local static, built on the first call and shared by reference afterwards.
 */
#include "Token.h"

#include "NeverDestroyed.h"

#include <algorithm>
#include <utility>

namespace Kestova {

namespace {

// Only A-Z change, whatever the locale: 'Q' (81) becomes 'q' (113). The result is unsigned so that
// bytes of 0x80 and above sort after ASCII even where char is signed.
unsigned char foldAscii(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// A square-bracket identifier is sent as a double-quoted one; a double quote inside it must be
// doubled, or the identifier's own text would end the quoting and become SQL.
void appendQuotedText(const Token& token, std::string& out)
{
    // Other quotings keep their text unchanged, since it still holds its escape pairs as written.
    if (token.quote.type != Quote::SQUARE_BRACKET_QUOTE) {
        out += token.text;
        return;
    }
    for (char c : token.text) {
        out += c;
        // The identifier [a"b] goes out as "a""b".
        if (c == '"')
            out += '"';
    }
}

} // namespace

// An empty unquoted token, equal to NONE().
Token::Token() : delimiter(0), closed(true) {}

Token::Token(std::string text, Quote quote, char delimiter, bool closed)
    : text(std::move(text)), quote(std::move(quote)), delimiter(delimiter), closed(closed)
{
}

void Token::appendTo(std::string& out) const
{
    quote.appendTo(out, true);
    appendQuotedText(*this, out);
    if (closed)
        quote.appendTo(out, false);
    // Zero means no delimiter; appending it would put a NUL into the SQL.
    if (delimiter != 0)
        out += delimiter;
}

bool Token::operator==(const Token& other) const
{
    // Equal sizes also keep other.text[i] in range in the loop below.
    if (quote != other.quote || text.size() != other.text.size())
        return false;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (foldAscii(text[i]) != foldAscii(other.text[i]))
            return false;
    }
    return true;
}

bool Token::operator!=(const Token& other) const
{
    return !(*this == other);
}

// Quoting takes no part here, unlike in operator==, so as map keys two tokens with the same text
// are equivalent however they were quoted.
bool Token::operator<(const Token& other) const
{
    const std::string::size_type common = std::min(text.size(), other.text.size());
    for (std::string::size_type i = 0; i < common; ++i) {
        const unsigned char a = foldAscii(text[i]);
        const unsigned char b = foldAscii(other.text[i]);
        if (a != b)
            return a < b;
    }
    // With the common part equal, the shorter text sorts first: "t" comes before "ts".
    return text.size() < other.text.size();
}

// The fixed tokens are never destroyed: a statement prepared from an exit handler still uses them.
const Token& Token::NONE()
{
    static const Kit::NeverDestroyed<Token> token("", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::ESCAPE_SEQ_BEGIN()
{
    static const Kit::NeverDestroyed<Token> token("{", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::ESCAPE_SEQ_END()
{
    static const Kit::NeverDestroyed<Token> token("}", QUOTE_NONE(), 0);
    return *token;
}

// Stands in for a brace: one space plus its delimiter, so words on either side never merge.
const Token& Token::ESCAPE_SEQ_REPLACEMENT()
{
    static const Kit::NeverDestroyed<Token> token(" ", QUOTE_NONE(), ' ');
    return *token;
}

const Token& Token::LIKE_ESCAPE_KEYWORD()
{
    static const Kit::NeverDestroyed<Token> token("escape", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::ESCAPE_INTERVAL()
{
    static const Kit::NeverDestroyed<Token> token("interval", QUOTE_NONE(), 0);
    return *token;
}

// The "?" of "{?= call ...}", a procedure call whose return value goes to an output parameter.
const Token& Token::RETURN_VALUE_MARKER()
{
    static const Kit::NeverDestroyed<Token> token("?", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::ESCAPE_FN()
{
    // An unquoted FN or Fn equals this token too, but a double-quoted "fn" does not, because
    // operator== compares the quoting first.
    static const Kit::NeverDestroyed<Token> token("fn", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::CONVERT()
{
    static const Kit::NeverDestroyed<Token> token("convert", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::ESCAPE_DATE()
{
    static const Kit::NeverDestroyed<Token> token("d", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::ESCAPE_TIME()
{
    static const Kit::NeverDestroyed<Token> token("t", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::ESCAPE_TIMESTAMP()
{
    static const Kit::NeverDestroyed<Token> token("ts", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::DATE_CAST()
{
    // The text carries the whole cast operator, and being unquoted it is rendered exactly as it
    // stands.
    static const Kit::NeverDestroyed<Token> token("::date", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::TIME_CAST()
{
    static const Kit::NeverDestroyed<Token> token("::time", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::TIMESTAMP_CAST()
{
    static const Kit::NeverDestroyed<Token> token("::timestamp", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::OPEN_PAREN()
{
    static const Kit::NeverDestroyed<Token> token("(", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::CLOSE_PAREN()
{
    static const Kit::NeverDestroyed<Token> token(")", QUOTE_NONE(), 0);
    return *token;
}

const Token& Token::COMMA()
{
    static const Kit::NeverDestroyed<Token> token(",", QUOTE_NONE(), 0);
    return *token;
}

} // namespace Kestova
