#include "ParsedStatement.h"

#include "ErrorException.h"
#include "KConstants.h"
#include "NeverDestroyed.h"
#include "SqlCharacters.h"
#include "Tokenizer.h"
#include "WString.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Kestova {

namespace {

// A rewrite table's value: unquoted and followed by one space, so the name never merges with
// whatever came after the word it replaces.
Token rewritten(const char* text)
{
    return Token(text, QUOTE_NONE(), ' ');
}

Token key(std::string text)
{
    return Token(std::move(text), QUOTE_NONE(), 0);
}

// What a character outside quotes and comments is to the shortcut for plain text.
enum class PlainKind : unsigned char {
    // Tokenizes as it stands and is copied.
    WORD,
    NOISE,
    SEPARATOR,
    MARKER,
    // Copied, but a comment begins where "-" follows "-" or "*" follows "/".
    DASH,
    SLASH,
    STAR,
    // Quotes, dollar signs, brackets and braces: only the tokenizer reads them.
    TRANSLATED,
};

constexpr PlainKind plainKind(char c)
{
    if (isNoise(c))
        return PlainKind::NOISE;
    switch (c) {
    case ';':
        return PlainKind::SEPARATOR;
    case '?':
        return PlainKind::MARKER;
    case '-':
        return PlainKind::DASH;
    case '/':
        return PlainKind::SLASH;
    case '*':
        return PlainKind::STAR;
    case '\'':
    case '"':
    case '$':
    case '[':
    case ']':
    case '{':
    case '}':
        return PlainKind::TRANSLATED;
    default:
        return PlainKind::WORD;
    }
}

// Looked up by byte: the shortcut reads every character of nearly every statement.
struct PlainKinds {
    constexpr PlainKinds() : ofByte()
    {
        for (int byte = 0; byte < 256; ++byte)
            ofByte[byte] = plainKind(static_cast<char>(byte));
    }

    PlainKind operator[](char c) const { return ofByte[static_cast<unsigned char>(c)]; }

    PlainKind ofByte[256];
};

constexpr PlainKinds PLAIN_KINDS;

// Whether a unit of the text stands for one ASCII character other than NUL: a byte always stands
// for itself (bytes 0x80 and above are word characters).
constexpr bool isNarrowed(char)
{
    return true;
}

constexpr bool isNarrowed(char16_t unit)
{
    return unit != u'\0' && unit < 0x80;
}

// Whether a character of kind (not a word's, noise or a separator) keeps the text plain after previous.
bool staysPlain(PlainKind kind, char previous)
{
    switch (kind) {
    case PlainKind::DASH:
        return previous != '-';
    case PlainKind::STAR:
        return previous != '/';
    case PlainKind::TRANSLATED:
        return false;
    default:
        return true;
    }
}

// Where the comment of an unquoted token begins, or its length: a token ends with the comment in
// it, so the comment runs from its opening marker to the token's end.
std::string::size_type commentStart(const std::string& text)
{
    return std::min({text.find("/*"), text.find("--"), text.size()});
}

// The server's text ends at a NUL: each is written as the octal escape "\000".
std::string withNulsEscaped(const Kit::WString& statement)
{
    if (statement.Find(u'\0') == Kit::WString::npos)
        return statement.GetAsUTF8();
    Kit::WString escaped(statement);
    escaped.Replace(Kit::WString(std::u16string(1, u'\0')), Kit::WString("\\000"));
    return escaped.GetAsUTF8();
}

} // namespace

ParsedStatement::EscapeSequence::EscapeSequence(Token keyword, Token argument)
    : _keyword(std::move(keyword)), _argument(std::move(argument))
{
}

ParsedStatement::ParsedStatement(bool standardConformingStrings, bool convertSquareBracketIdentifiers)
    : _standardConformingStrings(standardConformingStrings),
      _convertSquareBracketIdentifiers(convertSquareBracketIdentifiers)
{
}

ParsedStatement::ParsedStatement(const std::string& statement, bool standardConformingStrings,
                                 bool convertSquareBracketIdentifiers)
    : ParsedStatement(standardConformingStrings, convertSquareBracketIdentifiers)
{
    _translate(statement);
}

ParsedStatement::ParsedStatement(const Kit::WString& statement, bool convertSquareBracketIdentifiers)
    : ParsedStatement(true, convertSquareBracketIdentifiers)
{
    const std::u16string& units = statement.GetUTF16();
    if (!_translatePlainText(units.data(), units.size()))
        _translate(withNulsEscaped(statement));
}

ParsedStatement ParsedStatement::tokenized(const std::string& statement, bool standardConformingStrings,
                                           bool convertSquareBracketIdentifiers)
{
    ParsedStatement parsed(standardConformingStrings, convertSquareBracketIdentifiers);
    parsed._parse(statement);
    return parsed;
}

void ParsedStatement::_translate(const std::string& statement)
{
    if (!_translatePlainText(statement.data(), statement.size()))
        _parse(statement);
}

// Most statements hold no quote, dollar sign, bracket, brace or comment. Such a text tokenizes
// into words and one-character tokens only, none of them translated: the result is the text with
// its whitespace trimmed and every run of it collapsed to one space, which one pass gives. Wide
// text takes it only while it is ASCII without NUL characters; the rest needs converting first.
template <typename Unit>
bool ParsedStatement::_translatePlainText(const Unit* statement, size_t length)
{
    _parsedStatement.resize(length);
    // Through local pointers and flags: a store of a char may alias anything, even the members.
    const Unit* const end = statement + length;
    char* const begin = _parsedStatement.data();
    char* out = begin;
    bool afterSeparator = false;
    bool markers = false;
    bool several = false;
    for (const Unit* in = statement; in != end; ++in) {
        if (!isNarrowed(*in)) {
            _parsedStatement.clear();
            return false;
        }
        const char c = static_cast<char>(*in);
        const PlainKind kind = PLAIN_KINDS[c];
        if (kind == PlainKind::NOISE) {
            // One space for a run, none at the start (nor, below, at the end).
            if (out != begin && out[-1] != ' ')
                *out++ = ' ';
            continue;
        }
        if (kind == PlainKind::SEPARATOR) {
            afterSeparator = true;
        } else {
            several = several || afterSeparator;
            if (kind != PlainKind::WORD) {
                if (!staysPlain(kind, in == statement ? 0 : static_cast<char>(in[-1]))) {
                    _parsedStatement.clear();
                    return false;
                }
                markers = markers || kind == PlainKind::MARKER;
            }
        }
        *out++ = c;
    }
    if (out != begin && out[-1] == ' ')
        --out;
    _parsedStatement.resize(static_cast<std::string::size_type>(out - begin));
    _hasParameterMarkers = markers;
    _mayHoldSeveralStatements = several;
    // Without comments, nothing hides a marker or a statement from the flags.
    _hasMarkersInSeveralStatements = markers && several;
    return true;
}

void ParsedStatement::_parse(const std::string& statement)
{
    Tokenizer tokenizer(statement, _standardConformingStrings, _convertSquareBracketIdentifiers);
    std::vector<EscapeSequence> open;
    bool afterSeparator = false;
    // Room for the text and a few escape rewrites, so the result is rarely moved while it grows.
    _parsedStatement.reserve(statement.size() + 32);

    const auto append = [&](const Token& token) { _append(token, afterSeparator); };
    const auto emit = [&](const Token& token) {
        if (open.empty())
            append(token);
        else
            append(_checkForEscapeFunction(open.back(), token, tokenizer));
    };

    const Token& textEnd = Token::NONE();
    const Token& clauseBegin = Token::ESCAPE_SEQ_BEGIN();
    const Token& clauseEnd = Token::ESCAPE_SEQ_END();
    for (Token token = tokenizer.next(); token != textEnd; token = tokenizer.next()) {
        if (token == clauseBegin) {
            append(Token::ESCAPE_SEQ_REPLACEMENT());
            Token keyword = tokenizer.next();
            if (keyword == Token::RETURN_VALUE_MARKER()) {
                throw Kit::ErrorException(Kit::DIAG_OPTIONAL_FEATURE_NOT_IMPLEMENTED, K_COMPONENT_ID,
                                          K_RETURN_VALUE_CALL_MSGID());
            }
            open.emplace_back(keyword, tokenizer.peek());
            // Clause words such as fn, d, oj and call are ODBC syntax, not SQL: only a LIKE escape
            // keyword, the INTERVAL of an interval literal (or a quoted word) stays.
            if (keyword == Token::LIKE_ESCAPE_KEYWORD() || keyword == Token::ESCAPE_INTERVAL()
                || keyword.quote != QUOTE_NONE())
                emit(keyword);
        } else if (token == clauseEnd && !open.empty()) {
            const Token cast = _checkForDateTimeEscape(open.back());
            open.pop_back();
            if (cast != Token::NONE())
                emit(cast);
            append(Token::ESCAPE_SEQ_REPLACEMENT());
        } else {
            emit(token);
        }
    }
    // The marker flag reads comments as text; only when it allows it is the text read again.
    _hasMarkersInSeveralStatements =
        _hasParameterMarkers && _mayHoldSeveralStatements && _findMarkersInSeveralStatements(statement);
}

// Renders one output token and notes what its unquoted text holds.
void ParsedStatement::_append(const Token& token, bool& afterSeparator)
{
    token.appendTo(_parsedStatement);
    if (token.quote.type != Quote::NO_QUOTE) {
        _mayHoldSeveralStatements = _mayHoldSeveralStatements || afterSeparator;
        return;
    }
    const std::string::size_type comment = commentStart(token.text);
    for (std::string::size_type i = 0; i < token.text.size(); ++i) {
        const char c = token.text[i];
        _hasParameterMarkers = _hasParameterMarkers || c == '?';
        _hasDollarSigns = _hasDollarSigns || c == '$';
        if (i >= comment) {
            continue;
        }
        // Anything but ";" after a separator; a comment holds no statement.
        if (c == ';') {
            afterSeparator = true;
        } else {
            _mayHoldSeveralStatements = _mayHoldSeveralStatements || afterSeparator;
        }
    }
}

// Tokens, skipping comments.
bool ParsedStatement::_findMarkersInSeveralStatements(const std::string& statement) const
{
    Tokenizer tokenizer(statement, _standardConformingStrings, _convertSquareBracketIdentifiers);
    bool marker = false;
    bool afterSeparator = false;
    bool several = false;
    for (Token token = tokenizer.next(); token != Token::NONE(); token = tokenizer.next()) {
        if (token.quote.type != Quote::NO_QUOTE) {
            several = several || afterSeparator;
            continue;
        }
        for (const char c : token.text.substr(0, commentStart(token.text))) {
            if (c == ';') {
                afterSeparator = true;
                continue;
            }
            several = several || afterSeparator;
            marker = marker || c == '?';
        }
    }
    return marker && several;
}

Token ParsedStatement::_checkForDateTimeEscape(const EscapeSequence& escape) const
{
    if (escape._keyword == Token::ESCAPE_DATE())
        return Token::DATE_CAST();
    if (escape._keyword == Token::ESCAPE_TIME())
        return Token::TIME_CAST();
    if (escape._keyword == Token::ESCAPE_TIMESTAMP())
        return Token::TIMESTAMP_CAST();
    return Token::NONE();
}

// Quoted tokens are never looked up: a string literal or quoted identifier that happens to read
// "database" or "," is the application's data and must not turn into SQL. A name is rewritten only
// where it is called, so a column named "database" keeps its name.
Token ParsedStatement::_checkForEscapeFunction(EscapeSequence& escape, const Token& token,
                                               Tokenizer& tokenizer) const
{
    if (escape._keyword != Token::ESCAPE_FN() || token.quote != QUOTE_NONE())
        return token;
    if (token == Token::OPEN_PAREN()) {
        ++escape._depth;
        const Token opening = escape._nextOpening;
        escape._nextOpening = Token::NONE();
        return opening == Token::NONE() ? token : opening;
    }
    if (token == Token::CLOSE_PAREN()) {
        if (--escape._depth == 0)
            escape._inConvertType = false;
        return token;
    }
    const FunctionTable& scalars = _scalarFnRewrites();
    const auto scalar = scalars.find(token);
    if (scalar != scalars.end() && tokenizer.peek() == Token::OPEN_PAREN()) {
        escape._nextOpening = scalar->second.opening;
        return scalar->second.name;
    }
    if (escape._argument == Token::CONVERT() && escape._depth == 1)
        return _checkForConvertType(escape, token);
    return token;
}

// Inside CONVERT's own parentheses: its comma becomes " as " and the ODBC type name after it the
// server's; commas and names inside the value argument stay as they are.
Token ParsedStatement::_checkForConvertType(EscapeSequence& escape, const Token& token) const
{
    if (!escape._inConvertType) {
        if (token != Token::COMMA())
            return token;
        escape._inConvertType = true;
        return Token(" as ", QUOTE_NONE(), 0);
    }
    const RewriteTable& types = _convertFnRewrites();
    const auto type = types.find(token);
    return type == types.end() ? token : type->second;
}

const ParsedStatement::FunctionTable& ParsedStatement::_scalarFnRewrites()
{
    static const Kit::NeverDestroyed<FunctionTable> table(initScalarFunctions());
    return *table;
}

const ParsedStatement::RewriteTable& ParsedStatement::_convertFnRewrites()
{
    static const Kit::NeverDestroyed<RewriteTable> table(initConvertFunctions());
    return *table;
}

ParsedStatement::FunctionTable ParsedStatement::initScalarFunctions()
{
    return FunctionTable{
        {key("database"), FunctionRewrite(rewritten("dbname"))},
        {key("lcase"), FunctionRewrite(rewritten("lower"))},
        {key("ucase"), FunctionRewrite(rewritten("upper"))},
        {key("char"), FunctionRewrite(rewritten("chr"))},
        {key("curdate"), FunctionRewrite(rewritten("current_date"))},
        {key("curtime"), FunctionRewrite(rewritten("current_time"))},
        {key("convert"), FunctionRewrite(rewritten("cast"))},
        {key("truncate"), FunctionRewrite(rewritten("trunc"))},
        // ODBC's LOG is the natural logarithm.
        {key("log"), FunctionRewrite(rewritten("ln"))},
        // SPACE(n) is n blanks: REPEAT(' ', n).
        {key("space"), FunctionRewrite(rewritten("repeat"), Token("(' ', ", QUOTE_NONE(), 0))},
    };
}

ParsedStatement::RewriteTable ParsedStatement::initConvertFunctions()
{
    // ODBC type names and the server's names for them; each is also accepted with "SQL_" in front.
    static const std::pair<const char*, const char*> types[] = {
        {"BIGINT", "BIGINT"},
        {"BINARY", "BINARY"},
        {"BIT", "BOOLEAN"},
        {"BOOLEAN", "BOOLEAN"},
        {"CHAR", "CHAR"},
        {"DATE", "DATE"},
        {"DECIMAL", "DECIMAL"},
        {"DOUBLE", "DOUBLE PRECISION"},
        {"FLOAT", "FLOAT"},
        {"INTEGER", "INTEGER"},
        {"LONGVARBINARY", "LONG VARBINARY"},
        {"LONGVARCHAR", "LONG VARCHAR"},
        {"NUMERIC", "NUMERIC"},
        {"REAL", "REAL"},
        {"SMALLINT", "SMALLINT"},
        {"TIME", "TIME"},
        {"TIMESTAMP", "TIMESTAMP"},
        {"TINYINT", "TINYINT"},
        {"VARBINARY", "VARBINARY"},
        {"VARCHAR", "VARCHAR"},
        {"INTERVAL_DAY", "INTERVAL DAY"},
        {"INTERVAL_DAY_TO_HOUR", "INTERVAL DAY TO HOUR"},
        {"INTERVAL_DAY_TO_MINUTE", "INTERVAL DAY TO MINUTE"},
        {"INTERVAL_DAY_TO_SECOND", "INTERVAL DAY TO SECOND"},
        {"INTERVAL_HOUR", "INTERVAL HOUR"},
        {"INTERVAL_HOUR_TO_MINUTE", "INTERVAL HOUR TO MINUTE"},
        {"INTERVAL_HOUR_TO_SECOND", "INTERVAL HOUR TO SECOND"},
        {"INTERVAL_MINUTE", "INTERVAL MINUTE"},
        {"INTERVAL_MINUTE_TO_SECOND", "INTERVAL MINUTE TO SECOND"},
        {"INTERVAL_SECOND", "INTERVAL SECOND"},
        {"INTERVAL_MONTH", "INTERVAL MONTH"},
        {"INTERVAL_YEAR", "INTERVAL YEAR"},
        {"INTERVAL_YEAR_TO_MONTH", "INTERVAL YEAR TO MONTH"},
        {"INTERVAL_YEAR_MONTH", "INTERVALYM"},
        {"INTERVAL_DAY_TIME", "INTERVAL"},
        {"WCHAR", "CHAR"},
        {"WVARCHAR", "VARCHAR"},
        {"WLONGVARCHAR", "LONG VARCHAR"},
    };
    RewriteTable table;
    for (const auto& type : types) {
        table.emplace(key(type.first), rewritten(type.second));
        table.emplace(key(std::string("SQL_") + type.first), rewritten(type.second));
    }
    return table;
}

} // namespace Kestova
