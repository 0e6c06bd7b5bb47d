#pragma once

#include "Token.h"

#include <map>
#include <string>

namespace Kestova {

// A statement with its ODBC escape clauses translated into the server's SQL: braces removed,
// date/time/timestamp literals turned into casts, scalar function and CONVERT type names renamed.
class ParsedStatement {
public:
    // convertSquareBracketIdentifiers is the connection's "ConvertSquareBracketIdentifiers" setting.
    ParsedStatement(std::string statement, bool standardConformingStrings, bool convertSquareBracketIdentifiers);

    const std::string _statement;
    std::string _parsedStatement;

private:
    // One open escape clause: the word after "{" and the token after that word.
    class EscapeSequence {
    public:
        EscapeSequence(Token keyword, Token argument);

        Token _keyword;
        Token _argument;
    };

    using RewriteTable = std::map<Token, Token>;

    void _parse();
    Token _checkForDateTimeEscape(const EscapeSequence& escape) const;
    Token _checkForEscapeFunction(const EscapeSequence& escape, const Token& token) const;

    static const RewriteTable& _scalarFnRewrites();
    static const RewriteTable& _convertFnRewrites();
    static RewriteTable initScalarFunctions();
    static RewriteTable initConvertFunctions();

    const bool _standardConformingStrings;
    const bool _convertSquareBracketIdentifiers;
};

} // namespace Kestova
