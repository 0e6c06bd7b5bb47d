/*
 * Records how a token was quoted and writes its opening or closing marker back in the server's
 * form. A type and, for dollar quotes, a tag identify the quoting, and both count in a comparison.
 */
#include "Quote.h"

#include "NeverDestroyed.h"

#include <utility>

namespace Kestova {

Quote::Quote() : type(NO_QUOTE) {}

Quote::Quote(QuoteType type, std::string tag) : type(type), tag(std::move(tag)) {}

void Quote::set(QuoteType newType)
{
    type = newType;
    // A tag left from an earlier dollar quote would make this value unequal to a fresh one of the
    // same type.
    tag.clear();
}

void Quote::set(QuoteType newType, std::string newTag)
{
    type = newType;
    tag = std::move(newTag);
}

bool Quote::operator==(const Quote& other) const
{
    return type == other.type && tag == other.tag;
}

bool Quote::operator!=(const Quote& other) const
{
    return !(*this == other);
}

void Quote::appendTo(std::string& out, bool open) const
{
    switch (type) {
    case SINGLE_QUOTE:
        out += '\'';
        break;
    case ESCAPE_STRING_QUOTE:
        out += open ? "E'" : "'";
        break;
    case DOUBLE_QUOTE:
    case SQUARE_BRACKET_QUOTE: // [name] goes to the server as "name"
        out += '"';
        break;
    // Both ends look alike: tag "x" gives $x$ each time.
    case DOLLAR_QUOTE:
        out += '$';
        out += tag;
        out += '$';
        break;
    case UNICODE_STRING_QUOTE:
        out += open ? "U&'" : "'";
        break;
    case NO_QUOTE:
        break;
    }
}

const Quote& QUOTE_NONE()
{
    static const Kit::NeverDestroyed<Quote> none;
    return *none;
}

} // namespace Kestova
