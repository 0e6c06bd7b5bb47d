#include "Tokenizer.h"

#include "SqlCharacters.h"

#include <cstring>
#include <utility>

namespace Kestova {

namespace {

// The first characters of every closing quote marker.
bool mayCloseQuote(char c)
{
    return c == '\'' || c == '"' || c == '$' || c == ']';
}

std::string::size_type closingMarkerLength(const Quote& quote)
{
    return quote.type == Quote::DOLLAR_QUOTE ? quote.tag.size() + 2 : 1;
}

} // namespace

Tokenizer::Tokenizer(std::string text, bool standardConformingStrings, bool convertSquareBracketIdentifiers)
    : _text(std::move(text)),
      _standardConformingStrings(standardConformingStrings),
      _convertSquareBracketIdentifiers(convertSquareBracketIdentifiers),
      _pos(0)
{
    _skipNoise();
}

Token Tokenizer::next()
{
    if (_pos >= _text.size())
        return Token::NONE();

    Quote quote;
    if (mayOpenQuote(_text[_pos]))
        _getCurrentQuote(nullptr, quote);
    const std::string::size_type start = _pos;
    bool closed = true;
    const std::string::size_type end =
        quote.type == Quote::NO_QUOTE ? _readUnquoted(start) : _readQuoted(quote, closed);

    std::string text = _text.substr(start, end - start);
    const char delimiter = (_skipNoise() && _pos < _text.size()) ? ' ' : 0;
    return Token(std::move(text), std::move(quote), delimiter, closed);
}

Token Tokenizer::peek()
{
    const std::string::size_type saved = _pos;
    Token token = next();
    _pos = saved;
    return token;
}

bool Tokenizer::_skipNoise()
{
    const std::string::size_type start = _pos;
    while (_pos < _text.size() && isNoise(_text[_pos]))
        ++_pos;
    return _pos != start;
}

bool Tokenizer::_atOpeningQuote()
{
    const std::string::size_type saved = _pos;
    Quote scratch;
    _getCurrentQuote(nullptr, scratch);
    _pos = saved;
    return scratch.type != Quote::NO_QUOTE;
}

// Recognises the opening marker (no current quote) or the current quote's closing marker at _pos,
// and steps past it.
void Tokenizer::_getCurrentQuote(const Quote* current, Quote& found)
{
    if (_pos >= _text.size())
        return;
    const Quote::QuoteType inside = current ? current->type : Quote::NO_QUOTE;
    switch (_text[_pos]) {
    case '"':
        if (inside == Quote::NO_QUOTE || inside == Quote::DOUBLE_QUOTE) {
            found.set(Quote::DOUBLE_QUOTE);
            _pos += 1;
        }
        break;
    case '\'':
        if (inside == Quote::NO_QUOTE) {
            found.set(Quote::SINGLE_QUOTE);
            _pos += 1;
        } else if (inside == Quote::SINGLE_QUOTE || inside == Quote::ESCAPE_STRING_QUOTE
                   || inside == Quote::UNICODE_STRING_QUOTE) {
            found = *current;
            _pos += 1;
        }
        break;
    case 'E':
    case 'e':
        if (inside == Quote::NO_QUOTE && _atWordStart() && _textAt(_pos + 1, "'")) {
            found.set(Quote::ESCAPE_STRING_QUOTE);
            _pos += 2;
        }
        break;
    case 'U':
    case 'u':
        if (inside == Quote::NO_QUOTE && _atWordStart() && _textAt(_pos + 1, "&'")) {
            found.set(Quote::UNICODE_STRING_QUOTE);
            _pos += 3;
        }
        break;
    case '$': {
        std::string tag;
        const bool opens = inside == Quote::NO_QUOTE && _atWordStart();
        if (!(opens || inside == Quote::DOLLAR_QUOTE) || !_dollarTagAt(_pos, tag))
            break;
        if (inside == Quote::NO_QUOTE || current->tag == tag) {
            _pos += tag.size() + 2;
            found.set(Quote::DOLLAR_QUOTE, std::move(tag));
        }
        break;
    }
    case '[':
        if (_convertSquareBracketIdentifiers && inside == Quote::NO_QUOTE) {
            found.set(Quote::SQUARE_BRACKET_QUOTE);
            _pos += 1;
        }
        break;
    case ']':
        if (_convertSquareBracketIdentifiers && inside == Quote::SQUARE_BRACKET_QUOTE) {
            found.set(Quote::SQUARE_BRACKET_QUOTE);
            _pos += 1;
        }
        break;
    default:
        break;
    }
}

// True when a two-character escape pair of the current quote starts at _pos; _pos then stands on
// the pair's second character.
bool Tokenizer::_atEscapeChar(const Quote& current)
{
    if (_pos + 1 >= _text.size())
        return false;
    const char first = _text[_pos];
    const char second = _text[_pos + 1];
    const bool backslashPair = first == '\\' && (second == '\\' || second == '\'');
    bool pair = false;
    switch (current.type) {
    case Quote::SINGLE_QUOTE:
        pair = (first == '\'' && second == '\'') || (!_standardConformingStrings && backslashPair);
        break;
    case Quote::ESCAPE_STRING_QUOTE:
        pair = backslashPair;
        break;
    case Quote::DOUBLE_QUOTE:
        pair = (first == '"' && second == '"')
            || (!_standardConformingStrings && first == '\\' && (second == '\\' || second == '"'));
        break;
    case Quote::SQUARE_BRACKET_QUOTE:
        pair = _convertSquareBracketIdentifiers && first == '\\' && (second == '\\' || second == ']');
        break;
    default:
        break;
    }
    if (pair)
        _pos += 1;
    return pair;
}

// Reads an unquoted token from start; returns where its text ends, with _pos at the same place
// (or past the comment that ended it).
std::string::size_type Tokenizer::_readUnquoted(std::string::size_type start)
{
    if (isSingleCharToken(_text[start])) {
        _pos = start + 1;
        return _pos;
    }
    const std::string::size_type size = _text.size();
    std::string::size_type p = start;
    while (p < size) {
        const char c = _text[p];
        const char following = p + 1 < size ? _text[p + 1] : 0;
        if (c == '/' && following == '*') {
            const std::string::size_type close = _text.find("*/", p + 2);
            _pos = close == std::string::npos ? size : close + 2;
            return _pos;
        }
        if (c == '-' && following == '-') {
            const std::string::size_type lineEnd = _text.find('\n', p + 2);
            _pos = lineEnd == std::string::npos ? size : lineEnd + 1;
            return _pos;
        }
        if (isNoise(c) || (p != start && isSingleCharToken(c)))
            break;
        if (mayOpenQuote(c)) {
            _pos = p;
            if (_atOpeningQuote())
                break;
        }
        ++p;
    }
    _pos = p;
    return p;
}

// Reads a quoted token's text, _pos standing just past its opening marker; returns where the text
// ends, with _pos past the closing marker (or at the end of an unclosed text).
std::string::size_type Tokenizer::_readQuoted(const Quote& quote, bool& closed)
{
    while (_pos < _text.size()) {
        if (_atEscapeChar(quote)) {
            _pos += 1;
            continue;
        }
        if (mayCloseQuote(_text[_pos])) {
            Quote closing;
            _getCurrentQuote(&quote, closing);
            if (closing.type != Quote::NO_QUOTE) {
                closed = true;
                return _pos - closingMarkerLength(quote);
            }
        }
        _pos += 1;
    }
    closed = false;
    return _text.size();
}

// A dollar sign at pos with another one later: tag receives everything between the two.
bool Tokenizer::_dollarTagAt(std::string::size_type pos, std::string& tag) const
{
    const std::string::size_type close = _text.find('$', pos + 1);
    if (close == std::string::npos)
        return false;
    tag = _text.substr(pos + 1, close - pos - 1);
    return true;
}

// The quote prefixes "E", "U&" and "$" open a quote only where a word can start: in a$b$c or
// LIKE'x' they belong to the word.
bool Tokenizer::_atWordStart() const
{
    return _pos == 0 || !isWordChar(_text[_pos - 1]);
}

bool Tokenizer::_textAt(std::string::size_type pos, const char* marker) const
{
    return pos <= _text.size() && _text.compare(pos, std::strlen(marker), marker) == 0;
}

} // namespace Kestova
