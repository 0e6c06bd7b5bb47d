#include "Tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kestova::Quote;
using Kestova::Token;
using Kestova::Tokenizer;

namespace {

// A token as "<kind>:<text>", kind W for an unquoted token, SQ/ESQ/DQ/SBQ/USQ for the quotes and
// $tag$ for a dollar quote; " _" marks a space delimiter and " !" a quote the text never closed.
std::string describe(const Token& token)
{
    static const char* const kinds[] = {"W", "SQ", "ESQ", "DQ", "", "SBQ", "USQ"};
    std::string out = token.quote.type == Quote::DOLLAR_QUOTE ? "$" + token.quote.tag + "$"
                                                               : kinds[token.quote.type];
    out += ":" + token.text;
    if (token.delimiter == ' ')
        out += " _";
    if (!token.closed)
        out += " !";
    return out;
}

struct TokenizeCase {
    const char* input;
    bool squareBrackets;
    bool standardStrings;
    std::vector<std::string> tokens;
    const char* rendering;
};

void PrintTo(const TokenizeCase& c, std::ostream* os)
{
    *os << '"' << c.input << '"' << (c.squareBrackets ? " [brackets on]" : "")
        << (c.standardStrings ? "" : " [standard strings off]");
}

class TokenizeTable : public testing::TestWithParam<TokenizeCase> {};

TEST_P(TokenizeTable, SplitsAndRendersTheText)
{
    const TokenizeCase& c = GetParam();
    Tokenizer tokenizer(c.input, c.standardStrings, c.squareBrackets);
    std::vector<std::string> tokens;
    std::string rendering;
    for (Token token = tokenizer.next(); token != Token::NONE(); token = tokenizer.next()) {
        ASSERT_LT(tokens.size(), 100u) << "tokenizer does not advance";
        tokens.push_back(describe(token));
        token.appendTo(rendering);
    }
    EXPECT_EQ(tokens, c.tokens);
    EXPECT_EQ(rendering, c.rendering);
}

const TokenizeCase tokenizeCases[] = {
    // Whitespace, words and one-character tokens.
    {"", false, true, {}, ""},
    {" \t\n\r\f\v", false, true, {}, ""},
    {"  SELECT a,b\n\tFROM t  ", false, true,
     {"W:SELECT _", "W:a", "W:,", "W:b _", "W:FROM _", "W:t"}, "SELECT a,b FROM t"},
    {"f(a.b)", false, true, {"W:f", "W:(", "W:a", "W:.", "W:b", "W:)"}, "f(a.b)"},
    {"a?b", false, true, {"W:a", "W:?", "W:b"}, "a?b"},
    {"x;y a=b", false, true, {"W:x;y _", "W:a=b"}, "x;y a=b"},
    {"{fn x}", false, true, {"W:{", "W:fn _", "W:x", "W:}"}, "{fn x}"},
    {"caf\xc3\xa9 'na\xc3\xafve'", false, true, {"W:caf\xc3\xa9 _", "SQ:na\xc3\xafve"}, "caf\xc3\xa9 'na\xc3\xafve'"},
    // Standard strings: '' is the only escape, unless standard-conforming strings are off.
    {"'it''s'", false, true, {"SQ:it''s"}, "'it''s'"},
    {"'a\\'b'", false, true, {"SQ:a\\", "W:b", "SQ: !"}, "'a\\'b'"},
    {"'a\\'b'", false, false, {"SQ:a\\'b"}, "'a\\'b'"},
    {"'a\\\\'", false, false, {"SQ:a\\\\"}, "'a\\\\'"},
    // Escape and Unicode strings: backslash pairs always, a doubled quote ends the string.
    {"E'a\\'b'", false, true, {"ESQ:a\\'b"}, "E'a\\'b'"},
    {"E'a''b'", false, true, {"ESQ:a", "SQ:b"}, "E'a''b'"},
    {"e'x' u&'y'", false, true, {"ESQ:x _", "USQ:y"}, "E'x' U&'y'"},
    {"U&'a\\'", false, true, {"USQ:a\\"}, "U&'a\\'"},
    // A quote prefix counts only where a word starts: after a letter it belongs to the word.
    {"NAME'x'", false, true, {"W:NAME", "SQ:x"}, "NAME'x'"},
    {"LIKE'a\\' x", false, true, {"W:LIKE", "SQ:a\\ _", "W:x"}, "LIKE'a\\' x"},
    {"=E'a' +U&'b'", false, true, {"W:=", "ESQ:a _", "W:+", "USQ:b"}, "=E'a' +U&'b'"},
    {"xu&'b'", false, true, {"W:xu&", "SQ:b"}, "xu&'b'"},
    {"E U&x", false, true, {"W:E _", "W:U&x"}, "E U&x"},
    // Quoted identifiers.
    {"\"a\"\"b\" \"{x}\"", false, true, {"DQ:a\"\"b _", "DQ:{x}"}, "\"a\"\"b\" \"{x}\""},
    {"\"a\\\"b\"", false, false, {"DQ:a\\\"b"}, "\"a\\\"b\""},
    {"\"a\\\"b\"", false, true, {"DQ:a\\", "W:b", "DQ: !"}, "\"a\\\"b\""},
    // Dollar quotes: the tag is whatever lies between the two dollar signs.
    {"$$a$$", false, true, {"$$:a"}, "$$a$$"},
    {"$q$ {x} $p$ $q$", false, true, {"$q$: {x} $p$ "}, "$q$ {x} $p$ $q$"},
    {"$t$it's$t$ x", false, true, {"$t$:it's _", "W:x"}, "$t$it's$t$ x"},
    {"$a b$x$a b$", false, true, {"$a b$:x"}, "$a b$x$a b$"},
    {"price$", false, true, {"W:price$"}, "price$"},
    {"a$b$c", false, true, {"W:a$b$c"}, "a$b$c"},
    {"a$b {x} c$d", false, true, {"W:a$b _", "W:{", "W:x", "W:} _", "W:c$d"}, "a$b {x} c$d"},
    {"=$$ {x} $$", false, true, {"W:=", "$$: {x} "}, "=$$ {x} $$"},
    // Square brackets become a double-quoted identifier only when the setting asks.
    {"[order id]", true, true, {"SBQ:order id"}, "\"order id\""},
    {"[order id]", false, true, {"W:[order _", "W:id]"}, "[order id]"},
    {"[a\\]b] [c\\\\]", true, true, {"SBQ:a\\]b _", "SBQ:c\\\\"}, "\"a\\]b\" \"c\\\\\""},
    {"[x\" or 1=1 --]", true, true, {"SBQ:x\" or 1=1 --"}, "\"x\"\" or 1=1 --\""},
    {"'[a]' \"]\"", true, true, {"SQ:[a] _", "DQ:]"}, "'[a]' \"]\""},
    // Comments belong to the token they start in and keep everything inside them.
    {"abc/*x*/def", false, true, {"W:abc/*x*/", "W:def"}, "abc/*x*/def"},
    {"a--x\nb", false, true, {"W:a--x\n", "W:b"}, "a--x\nb"},
    {"x -- {fn y}", false, true, {"W:x _", "W:-- {fn y}"}, "x -- {fn y}"},
    {"/* a 'b */ c", false, true, {"W:/* a 'b */ _", "W:c"}, "/* a 'b */ c"},
    {"/*/ x", false, true, {"W:/*/ x"}, "/*/ x"},
    {"'{fn x}' '/*' '--'", false, true, {"SQ:{fn x} _", "SQ:/* _", "SQ:--"}, "'{fn x}' '/*' '--'"},
    // Unclosed quotes run to the end and are sent exactly as written, never closed by the driver.
    {"'abc", false, true, {"SQ:abc !"}, "'abc"},
    {"x = 'abc''", false, true, {"W:x _", "W:= _", "SQ:abc'' !"}, "x = 'abc''"},
    {"\"abc", false, true, {"DQ:abc !"}, "\"abc"},
    {"E'", false, true, {"ESQ: !"}, "E'"},
    {"$x$abc $y$", false, true, {"$x$:abc $y$ !"}, "$x$abc $y$"},
    {"[abc", true, true, {"SBQ:abc !"}, "\"abc"},
};

INSTANTIATE_TEST_SUITE_P(Tokenizer, TokenizeTable, testing::ValuesIn(tokenizeCases));

TEST(TokenizerTest, PeekDoesNotConsume)
{
    Tokenizer tokenizer("a 'b' c", true, false);
    EXPECT_EQ(describe(tokenizer.peek()), "W:a _");
    EXPECT_EQ(describe(tokenizer.next()), "W:a _");
    EXPECT_EQ(describe(tokenizer.peek()), "SQ:b _");
    EXPECT_EQ(describe(tokenizer.peek()), "SQ:b _");
    EXPECT_EQ(describe(tokenizer.next()), "SQ:b _");
    EXPECT_EQ(describe(tokenizer.next()), "W:c");
    EXPECT_EQ(tokenizer.peek(), Token::NONE());
    EXPECT_EQ(tokenizer.next(), Token::NONE());
    EXPECT_EQ(tokenizer.next(), Token::NONE());
}

TEST(TokenizerTest, DollarTagIsCaseSensitive)
{
    Tokenizer tokenizer("$Q$x$q$y$Q$", true, false);
    const Token token = tokenizer.next();
    EXPECT_EQ(token.quote, Quote(Quote::DOLLAR_QUOTE, "Q"));
    EXPECT_EQ(token.text, "x$q$y");
    EXPECT_EQ(tokenizer.next(), Token::NONE());
}

TEST(TokenTest, EqualityFoldsLetterCaseButNotQuoting)
{
    const Token fn("FN", Kestova::QUOTE_NONE(), ' ');
    EXPECT_EQ(fn, Token::ESCAPE_FN());
    EXPECT_NE(Token("fn", Quote(Quote::SINGLE_QUOTE, ""), 0), Token::ESCAPE_FN());
    EXPECT_NE(Token("q", Quote(Quote::DOLLAR_QUOTE, "a"), 0), Token("q", Quote(Quote::DOLLAR_QUOTE, "A"), 0));
    EXPECT_EQ(Token(), Token::NONE());
}

TEST(TokenTest, OrderFoldsLetterCaseAndComparesBytesUnsigned)
{
    const auto word = [](const char* text) { return Token(text, Kestova::QUOTE_NONE(), 0); };
    EXPECT_FALSE(word("ABC") < word("abc"));
    EXPECT_FALSE(word("abc") < word("ABC"));
    EXPECT_TRUE(word("ab") < word("abc"));
    // Folding puts 'Z' after '_' (raw 'Z' is below it); bytes from 0x80 sort after ASCII.
    EXPECT_TRUE(word("_") < word("Z"));
    EXPECT_TRUE(word("z") < word("\xc3\xa9"));
}

} // namespace
