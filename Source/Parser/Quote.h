#pragma once

#include <string>

namespace Kestova {

// How a token was quoted in the statement text, and how that quoting is written back.
class Quote {
public:
    enum QuoteType : int {
        NO_QUOTE = 0,
        SINGLE_QUOTE = 1,
        ESCAPE_STRING_QUOTE = 2,
        DOUBLE_QUOTE = 3,
        DOLLAR_QUOTE = 4,
        SQUARE_BRACKET_QUOTE = 5,
        UNICODE_STRING_QUOTE = 6,
    };

    Quote();
    Quote(QuoteType type, std::string tag);

    void set(QuoteType type);
    void set(QuoteType type, std::string tag);

    bool operator==(const Quote& other) const;
    bool operator!=(const Quote& other) const;

    // Appends the opening (open == true) or closing marker as the server receives it.
    void appendTo(std::string& out, bool open) const;

    QuoteType type;
    std::string tag; // only a dollar quote has one
};

// The quoting of an unquoted token. Built on first use, so no static-initialisation order applies.
const Quote& QUOTE_NONE();

} // namespace Kestova
