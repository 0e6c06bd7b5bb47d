#pragma once

#include "Quote.h"
#include "Token.h"

#include <string>

namespace Kestova {

// Splits one statement into tokens of the server's dialect: quoted sections, comments, words and
// the one-character tokens ( ) , . ? { }. It never rejects a text; rendering the tokens in order
// gives the text back with whitespace runs collapsed to one space.
class Tokenizer {
public:
    // convertSquareBracketIdentifiers is the connection's "ConvertSquareBracketIdentifiers" setting.
    Tokenizer(std::string text, bool standardConformingStrings, bool convertSquareBracketIdentifiers);

    // The next token, or Token::NONE() at the end of the text.
    Token next();
    Token peek();

private:
    bool _skipNoise();
    bool _atOpeningQuote();
    void _getCurrentQuote(const Quote* current, Quote& found);
    bool _atEscapeChar(const Quote& current);

    std::string::size_type _readUnquoted(std::string::size_type start);
    std::string::size_type _readQuoted(const Quote& quote, bool& closed);
    bool _dollarTagAt(std::string::size_type pos, std::string& tag) const;
    bool _atWordStart() const;
    bool _textAt(std::string::size_type pos, const char* marker) const;

    std::string _text;
    bool _standardConformingStrings;
    bool _convertSquareBracketIdentifiers;
    std::string::size_type _pos;
};

} // namespace Kestova
