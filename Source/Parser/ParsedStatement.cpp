#include "ParsedStatement.h"

#include "Tokenizer.h"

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

} // namespace

ParsedStatement::EscapeSequence::EscapeSequence(Token keyword, Token argument)
    : _keyword(std::move(keyword)), _argument(std::move(argument))
{
}

ParsedStatement::ParsedStatement(std::string statement, bool standardConformingStrings,
                                 bool convertSquareBracketIdentifiers)
    : _statement(std::move(statement)),
      _standardConformingStrings(standardConformingStrings),
      _convertSquareBracketIdentifiers(convertSquareBracketIdentifiers)
{
    _parse();
}

void ParsedStatement::_parse()
{
    Tokenizer tokenizer(_statement, _standardConformingStrings, _convertSquareBracketIdentifiers);
    std::vector<Token> output;
    std::vector<EscapeSequence> open;

    const auto emit = [&](const Token& token) {
        output.push_back(open.empty() ? token : _checkForEscapeFunction(open.back(), token));
    };

    for (Token token = tokenizer.next(); token != Token::NONE(); token = tokenizer.next()) {
        if (token == Token::ESCAPE_SEQ_BEGIN()) {
            output.push_back(Token::ESCAPE_SEQ_REPLACEMENT());
            Token keyword = tokenizer.next();
            open.emplace_back(keyword, tokenizer.peek());
            // Clause words such as fn, d, oj and call are ODBC syntax, not SQL: only a LIKE escape
            // keyword (or a quoted word) stays.
            if (keyword == Token::LIKE_ESCAPE_KEYWORD() || keyword.quote != QUOTE_NONE())
                emit(keyword);
        } else if (token == Token::ESCAPE_SEQ_END() && !open.empty()) {
            const Token cast = _checkForDateTimeEscape(open.back());
            open.pop_back();
            if (cast != Token::NONE())
                emit(cast);
            output.push_back(Token::ESCAPE_SEQ_REPLACEMENT());
        } else {
            emit(token);
        }
    }

    for (const Token& token : output)
        _parsedStatement += token.toStringWithDelimiter();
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
// "database" or "," is the application's data and must not turn into SQL.
Token ParsedStatement::_checkForEscapeFunction(const EscapeSequence& escape, const Token& token) const
{
    if (escape._keyword != Token::ESCAPE_FN() || token.quote != QUOTE_NONE())
        return token;
    const RewriteTable& scalars = _scalarFnRewrites();
    const auto scalar = scalars.find(token);
    if (scalar != scalars.end())
        return scalar->second;
    if (escape._argument == Token::CONVERT()) {
        const RewriteTable& types = _convertFnRewrites();
        const auto type = types.find(token);
        if (type != types.end())
            return type->second;
    }
    return token;
}

const ParsedStatement::RewriteTable& ParsedStatement::_scalarFnRewrites()
{
    static const RewriteTable table = initScalarFunctions();
    return table;
}

const ParsedStatement::RewriteTable& ParsedStatement::_convertFnRewrites()
{
    static const RewriteTable table = initConvertFunctions();
    return table;
}

ParsedStatement::RewriteTable ParsedStatement::initScalarFunctions()
{
    return RewriteTable{
        {key("database"), rewritten("dbname")},
        {key("lcase"), rewritten("lower")},
        {key("ucase"), rewritten("upper")},
        {key("char"), rewritten("chr")},
        {key("curdate"), rewritten("current_date")},
        {key("curtime"), rewritten("current_time")},
        {key("convert"), rewritten("cast")},
        {key("truncate"), rewritten("trunc")},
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
    // The comma between the value and the type: CONVERT(x, t) becomes CAST(x AS t).
    table.emplace(key(","), Token(" as ", QUOTE_NONE(), 0));
    return table;
}

} // namespace Kestova
