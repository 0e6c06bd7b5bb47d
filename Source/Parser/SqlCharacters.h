#pragma once

namespace Kestova {

// The classes of characters the statement parser tells apart outside quotes.

constexpr bool isNoise(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Characters that continue a word (identifier or number); bytes 0x80 and above count as letters.
inline bool isWordChar(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
        || c == '_' || c == '$' || byte >= 0x80;
}

inline bool isSingleCharToken(char c)
{
    return c == '(' || c == ')' || c == ',' || c == '.' || c == '?' || c == '{' || c == '}';
}

// The first characters of every opening quote marker ("E'" and "U&'" included); a character
// that is none of them opens nothing, whatever follows.
inline bool mayOpenQuote(char c)
{
    return c == '\'' || c == '"' || c == '$' || c == '[' || c == 'E' || c == 'e' || c == 'U' || c == 'u';
}

} // namespace Kestova
