/*
 * Checks which option texts count as true: a short list of words in any letter case, matched
 * whole, without trimming blanks.
 */
#include "KConstants.h"

#include <gtest/gtest.h>

#include <string>

using Kestova::IsTrueOption;

namespace {

TEST(IsTrueOptionTest, AcceptsTheTrueWordsInAnyCase)
{
    for (const char* value : {"1", "true", "TRUE", "True", "t", "T", "yes", "YES", "Yes", "y", "Y"})
        EXPECT_TRUE(IsTrueOption(value)) << '"' << value << '"';
}

TEST(IsTrueOptionTest, RejectsEverythingElse)
{
    for (const char* value : {"", "0", "no", "n", "false", "on", "2", "01", " yes", "yes ", "TRUE ", "ye", "yess"})
        EXPECT_FALSE(IsTrueOption(value)) << '"' << value << '"';
}

TEST(IsTrueOptionTest, StopsAtTheFirstNul)
{
    // The explicit lengths keep the embedded NUL in the string. "yes\0no" is judged as "yes", and
    // "\0yes" as an empty text.
    EXPECT_TRUE(IsTrueOption(std::string("yes\0no", 6)));
    EXPECT_FALSE(IsTrueOption(std::string("\0yes", 4)));
}

} // namespace
