#pragma once

#include "Token.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>

namespace Kit {
class WString;
}

namespace Kestova {

class Tokenizer;

// A statement with its ODBC escape clauses translated into the server's SQL: braces removed,
// date/time/timestamp literals turned into casts, scalar function and CONVERT type names renamed.
// A procedure call with a return value ("{?= call ...}") is refused with an ErrorException
// (HYC00): the driver has no output parameters to return it in.
class ParsedStatement {
public:
    // convertSquareBracketIdentifiers is the connection's "ConvertSquareBracketIdentifiers" setting.
    ParsedStatement(const std::string& statement, bool standardConformingStrings,
                    bool convertSquareBracketIdentifiers);
    // An application's text as the driver sends it: NUL characters written as the octal escape
    // "\000" (the server's text ends at a NUL), with standard-conforming strings.
    ParsedStatement(const Kit::WString& statement, bool convertSquareBracketIdentifiers);

    // The same translation always made through the tokenizer, without the shortcut for texts
    // that have nothing to translate; the two must agree on everything they report.
    static ParsedStatement tokenized(const std::string& statement, bool standardConformingStrings,
                                     bool convertSquareBracketIdentifiers);

    // The translated text. The text itself is not kept: nothing reads it after the translation.
    std::string _parsedStatement;
    // A "?" outside quotes: the text takes parameters.
    bool _hasParameterMarkers = false;
    // A "$" outside quotes: positional parameters ($1) or names the server may read as such.
    bool _hasDollarSigns = false;
    // Anything but whitespace, comments or ";" after a ";" outside quotes and comments: the text
    // may hold several statements.
    bool _mayHoldSeveralStatements = false;
    // A "?" outside quotes and comments in a text that holds several statements (more than
    // whitespace, ";" and comments after a ";" outside quotes and comments). Such a text runs
    // unprepared, where nothing would take the markers' values.
    bool _hasMarkersInSeveralStatements = false;

private:
    // One open escape clause: the word after "{", the token after that word, and how far the
    // clause has got: its parenthesis depth, whether CONVERT's type argument has begun, and what
    // replaces the "(" of a function name just rewritten.
    class EscapeSequence {
    public:
        EscapeSequence(Token keyword, Token argument);

        Token _keyword;
        Token _argument;
        int _depth = 0;
        bool _inConvertType = false;
        Token _nextOpening;
    };

    // A scalar function's name in the server's SQL, and for a function that needs a leading
    // argument ODBC's lacks, the text that replaces the "(" after the name (empty: it stays).
    struct FunctionRewrite {
        FunctionRewrite(Token name, Token opening = Token()) : name(std::move(name)), opening(std::move(opening)) {}

        Token name;
        Token opening;
    };

    using FunctionTable = std::map<Token, FunctionRewrite>;
    using RewriteTable = std::map<Token, Token>;

    ParsedStatement(bool standardConformingStrings, bool convertSquareBracketIdentifiers);

    // Units are bytes of UTF-8 or, from the application's wide text, UTF-16 code units.
    template <typename Unit>
    bool _translatePlainText(const Unit* statement, size_t length);
    void _translate(const std::string& statement);
    void _parse(const std::string& statement);
    bool _findMarkersInSeveralStatements(const std::string& statement) const;
    void _append(const Token& token, bool& afterSeparator);
    Token _checkForDateTimeEscape(const EscapeSequence& escape) const;
    Token _checkForEscapeFunction(EscapeSequence& escape, const Token& token, Tokenizer& tokenizer) const;
    Token _checkForConvertType(EscapeSequence& escape, const Token& token) const;

    static const FunctionTable& _scalarFnRewrites();
    static const RewriteTable& _convertFnRewrites();
    static FunctionTable initScalarFunctions();
    static RewriteTable initConvertFunctions();

    const bool _standardConformingStrings;
    const bool _convertSquareBracketIdentifiers;
};

} // namespace Kestova
