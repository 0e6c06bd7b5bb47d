/*
 * Tests, without a server, the code behind streamed inserts: the decoder for the binary row
 * format, the parser that decides whether an INSERT can be streamed, and the COPY statement that
 * announces such a stream. Streams are put together by hand from a header and rows, then fed to a
 * decoder with append and collected with takeRows. The helpers below write the format's
 * little-endian numbers and a valid header, and the malformed cases each depart from that in one
 * place.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BulkInsertStatement.h"
#include "CopyLocalStatement.h"
#include "NativeRowDecoder.h"
#include "WireMessage.h"

using testserver::NativeRowDecoder;
using Row = NativeRowDecoder::Row;

namespace {

// The length is given because the signature ends in a NUL, which a plain C string constructor
// would leave out.
const std::string kSignature("NATIVE\n\xff\r\n\0", 11);

// Lowest byte first. The value is shifted as unsigned, so -1 comes out as four 0xFF bytes.
std::string le32(int32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    return out;
}

// The byte count covers what follows it: five bytes up to and including the column count, and four
// for each column's width, so three columns give 4 * 3 + 5 = 17. A width of -1 marks a column
// whose values carry their own length.
std::string header(uint16_t columns) {
    std::string out = kSignature + le32(4 * columns + 5) + std::string("\x01\0\0", 3);
    out += static_cast<char>(columns & 0xFF);
    out += static_cast<char>(columns >> 8);
    for (uint16_t i = 0; i < columns; ++i) out += le32(-1);
    return out;
}

}  // namespace

TEST(NativeRowDecoder, RowsComeWholeHoweverTheBytesAreSplit) {
    // Each row is a length, a bitmap of NULLs and the values that are not NULL. The length leaves
    // out the bitmap: "ab" and the empty value take 4 + 2 + 4 = 10 bytes. Bits run from the
    // highest down, so 0x40 marks the second of three columns.
    const std::string stream = header(3) +
                               // ab, NULL, empty
                               le32(10) + "\x40" + le32(2) + "ab" + le32(0) +
                               // all NULL
                               le32(0) + "\xe0" +
                               // a value holding the bytes the stream itself uses
                               le32(4 + 3) + "\xc0" + le32(3) + std::string("\0\xff\n", 3);
    const std::vector<Row> expected = {{std::string("ab"), std::nullopt, std::string("")},
                                       {std::nullopt, std::nullopt, std::nullopt},
                                       {std::nullopt, std::nullopt, std::string("\0\xff\n", 3)}};
    // Whole, byte by byte and in sevens, so that cuts fall inside lengths, bitmaps and values.
    // takeRows runs after each piece and may give only complete rows.
    for (size_t piece : {stream.size(), size_t{1}, size_t{7}}) {
        NativeRowDecoder decoder;
        std::vector<Row> rows;
        for (size_t at = 0; at < stream.size(); at += piece) {
            decoder.append(stream.substr(at, piece));
            for (Row& row : decoder.takeRows()) rows.push_back(std::move(row));
        }
        EXPECT_EQ(expected, rows) << "pieces of " << piece;
        EXPECT_EQ(3u, decoder.columnCount());
        EXPECT_FALSE(decoder.hasIncompleteData());
    }

    // Nine columns need a second bitmap byte, in which only the highest bit is used.
    NativeRowDecoder nine;
    nine.append(header(9) + le32(0) + "\xff\x80");
    EXPECT_EQ(std::vector<Row>{Row(9)}, nine.takeRows());
}

TEST(NativeRowDecoder, MalformedBytesAreRefused) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Some of the numbers: one column makes a header of 9 bytes, so 8 is wrong. A row of 5 bytes
    // cannot hold a value of 9, and in one of 6 a value of 1 byte uses only 4 + 1. With one
    // column, 0xc0 sets a bit that belongs to none.
    const Case cases[] = {
        {"signature", "NATIVF" + header(1).substr(6)},
        {"header byte count", kSignature + le32(8) + std::string("\x01\0\0\x01\0", 5) + le32(-1)},
        {"version", kSignature + le32(9) + std::string("\x02\0\0\x01\0", 5) + le32(-1)},
        {"no columns", kSignature + le32(5) + std::string("\x01\0\0\0\0", 5)},
        {"fixed width", kSignature + le32(9) + std::string("\x01\0\0\x01\0", 5) + le32(4)},
        {"negative row length", header(1) + le32(-5) + "\0"},
        {"negative value length", header(1) + le32(4) + std::string(1, '\0') + le32(-1)},
        {"value beyond the row", header(1) + le32(5) + std::string(1, '\0') + le32(9) + "x"},
        {"row longer than its values", header(1) + le32(6) + std::string(1, '\0') + le32(1) + "xy"},
        {"bits beyond the last column", header(1) + le32(0) + "\xc0"},
    };
    for (const Case& c : cases) {
        NativeRowDecoder decoder;
        // Stands outside the check, so the refusal has to come from takeRows; an exception from
        // append would fail the test.
        decoder.append(c.bytes);
        EXPECT_THROW(decoder.takeRows(), testserver::ProtocolError) << c.name;
    }
}

TEST(BulkInsertStatement, OnlyInsertsOfParameterMarkersCanBeStreamed) {
    struct Case {
        const char* text;
        std::optional<testserver::BulkInsertStatement> expected;
    };
    using testserver::BulkInsertStatement;
    // A statement qualifies with exactly one row made of nothing but markers, and with as many
    // markers as listed columns. Quoted names keep their quotes, and a closing semicolon is
    // allowed.
    const Case cases[] = {
        {"INSERT INTO t VALUES (?, ?)", BulkInsertStatement{"t", {}, 2}},
        {"insert into public.\"My T\" (a, \"B c\") values (?,?);",
         BulkInsertStatement{"public.\"My T\"", {"a", "\"B c\""}, 2}},
        {"INSERT INTO t (a) VALUES (?, ?)", std::nullopt},
        {"INSERT INTO t VALUES (?, 'x')", std::nullopt},
        {"INSERT INTO t VALUES (?), (?)", std::nullopt},
        {"INSERT INTO t SELECT ?", std::nullopt},
        {"INSERT INTO t VALUES (?) RETURNING a", std::nullopt},
        {"INSERT INTO t VALUES (?); DROP TABLE t", std::nullopt},
        {"INSERT INTO t DEFAULT VALUES", std::nullopt},
        {"UPDATE t SET a = ?", std::nullopt},
    };
    for (const Case& c : cases) {
        auto parsed = testserver::parseBulkInsert(c.text);
        // Stops on a mismatch, so that past the next line both sides are known to hold a value.
        ASSERT_EQ(c.expected.has_value(), parsed.has_value()) << c.text;
        if (!parsed) continue;
        EXPECT_EQ(c.expected->target, parsed->target) << c.text;
        EXPECT_EQ(c.expected->columns, parsed->columns) << c.text;
        EXPECT_EQ(c.expected->valueCount, parsed->valueCount) << c.text;
    }

    auto stream = testserver::parseCopyLocal("COPY t (a, b) FROM LOCAL STDIN NATIVE DIRECT NO COMMIT");
    EXPECT_TRUE(stream.native);
    EXPECT_TRUE(stream.files.empty());
    // NATIVE, DIRECT and NO COMMIT do not reach the backend, and unlike for a file load no csv
    // format is asked for.
    EXPECT_EQ("COPY t (a, b) FROM STDIN", stream.backendCopy());
}
