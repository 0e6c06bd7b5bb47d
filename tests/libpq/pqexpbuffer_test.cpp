/*
 * Checks how the growable text buffer sizes itself, appends, recovers after termination and
 * refuses oversized requests.
 */
#include "pqexpbuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The destructor releases the buffer however a test ends.
struct TextBuffer
{
    PQExpBufferData buf;
    TextBuffer() { initPQExpBuffer(&buf); }
    ~TextBuffer() { termPQExpBuffer(&buf); }
};
} // namespace

TEST(PQExpBuffer, PrintfGrowsByDoublingAndKeepsWholeText)
{
    TextBuffer t;
    const std::string text(1000, 'x');
    printfPQExpBuffer(&t.buf, "%s", text.c_str());
    // 1000 characters plus the terminator need 1001 bytes, which doubling rounds up to 1024.
    EXPECT_EQ(t.buf.maxlen, 1024u);
    EXPECT_EQ(std::string(t.buf.data, t.buf.len), text);
}

TEST(PQExpBuffer, AppendsConcatenateAndPrintfReplaces)
{
    TextBuffer t;
    appendPQExpBufferStr(&t.buf, "ab");
    appendPQExpBufferChar(&t.buf, 'c');
    appendBinaryPQExpBuffer(&t.buf, "d\0e", 3);
    appendPQExpBuffer(&t.buf, "%d", 42);
    // Comparing by length covers the embedded zero byte, where a C string comparison would stop.
    EXPECT_EQ(std::string(t.buf.data, t.buf.len), std::string("abcd\0e42", 8));
    printfPQExpBuffer(&t.buf, "new %s", "text");
    EXPECT_STREQ(t.buf.data, "new text");
}

TEST(PQExpBuffer, BrokenBufferGrowsFromSixtyFour)
{
    PQExpBufferData buf;
    initPQExpBuffer(&buf);
    termPQExpBuffer(&buf);
    EXPECT_EQ(buf.data, nullptr);
    resetPQExpBuffer(&buf);
    appendPQExpBufferStr(&buf, "hi");
    EXPECT_EQ(buf.maxlen, 64u);
    EXPECT_STREQ(buf.data, "hi");
    termPQExpBuffer(&buf);
}

TEST(PQExpBuffer, RefusesTotalsAboveTwoGigabytes)
{
    TextBuffer t;
    EXPECT_EQ(enlargePQExpBuffer(&t.buf, 2147483647u), 0);
    // The refused request must leave the buffer able to grow.
    EXPECT_EQ(enlargePQExpBuffer(&t.buf, 100), 1);
}
