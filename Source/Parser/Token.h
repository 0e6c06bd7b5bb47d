#pragma once

#include "Quote.h"

#include <string>

namespace Kestova {

// One token of a SQL statement: its text, how it was quoted and whether whitespace followed it.
class Token {
public:
    Token();
    Token(std::string text, Quote quote, char delimiter, bool closed = true);

    // Appends the text as the server receives it: quoting markers around it (an unclosed quote
    // stays unclosed), then the delimiter.
    void appendTo(std::string& out) const;

    // Same quoting and the same text ignoring ASCII letter case; the delimiter does not count.
    bool operator==(const Token& other) const;
    bool operator!=(const Token& other) const;
    // Byte order of the texts with A-Z folded to a-z; keys the escape rewrite tables.
    bool operator<(const Token& other) const;

    // Constants of the escape translation, built on first use.
    static const Token& NONE();
    static const Token& ESCAPE_SEQ_BEGIN();
    static const Token& ESCAPE_SEQ_END();
    static const Token& ESCAPE_SEQ_REPLACEMENT();
    static const Token& LIKE_ESCAPE_KEYWORD();
    static const Token& ESCAPE_INTERVAL();
    static const Token& RETURN_VALUE_MARKER();
    static const Token& ESCAPE_FN();
    static const Token& CONVERT();
    static const Token& ESCAPE_DATE();
    static const Token& ESCAPE_TIME();
    static const Token& ESCAPE_TIMESTAMP();
    static const Token& DATE_CAST();
    static const Token& TIME_CAST();
    static const Token& TIMESTAMP_CAST();
    static const Token& OPEN_PAREN();
    static const Token& CLOSE_PAREN();
    static const Token& COMMA();

    std::string text;  // between the quote markers, escape pairs as written
    Quote quote;
    char delimiter;    // ' ' when whitespace separated this token from the next, else 0
    bool closed;       // false when the text ended before the closing quote marker
};

} // namespace Kestova
