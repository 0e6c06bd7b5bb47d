/*
 * Pins the bytes that KNativeRowWriter produces and the way rejected row numbers are turned into
 * outcomes, all in memory without a server. The writer tests build a header or a row in a
 * ByteBuffer and compare it byte for byte with literals. The rejection tests follow the opposite
 * direction: raw little-endian numbers become a list, and that list, with the client's own
 * rejections, becomes one outcome per parameter set.
 */
#include "Bulkload/ByteBuffer.h"
#include "Errors/ClientException.h"
#include "KNativeRowWriter.h"
#include "KRejectedRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Kestova::KNativeRowWriter;
using Kestova::KRowOutcome;

std::string Bytes(const Protocol::ByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.data), buffer.length);
}

// One parameter as the executor's arrays hold it: no chunks for NULL.
struct Param {
    std::vector<std::string> chunks;
    bool null = false;
};

// Drives the writer in the order a row needs: BeginRow with the totals and piece counts of the
// whole row, then for each value its length followed by its pieces.
std::string EncodeRow(const std::vector<Param>& params)
{
    std::vector<int32_t> totals;
    std::vector<int32_t> counts;
    for (const Param& p : params) {
        int32_t total = 0;
        for (const std::string& chunk : p.chunks) {
            total += static_cast<int32_t>(chunk.size());
        }
        // NULL is total -1 with zero pieces, while an empty string is total 0 with one piece. The
        // piece count is what keeps the two apart in the loop below.
        totals.push_back(p.null ? -1 : total);
        counts.push_back(p.null ? 0 : static_cast<int32_t>(p.chunks.size()));
    }
    const KNativeRowWriter writer(static_cast<uint16_t>(params.size()));
    Protocol::ByteBuffer buffer;
    writer.BeginRow(buffer, totals.data(), counts.data());
    for (size_t i = 0; i < params.size(); ++i) {
        if (counts[i] == 0) {
            continue;
        }
        KNativeRowWriter::AppendValueLength(buffer, totals[i]);
        for (const std::string& chunk : params[i].chunks) {
            KNativeRowWriter::AppendBytes(buffer, chunk.data(), static_cast<int32_t>(chunk.size()));
        }
    }
    // BeginRow relies on RowSize for the limit, so the computed size must equal what was really
    // appended.
    EXPECT_EQ(buffer.length, writer.RowSize(totals.data(), counts.data()));
    return Bytes(buffer);
}

TEST(NativeRowWriterTest, HeaderNamesEveryColumnVariableWidth)
{
    struct Case {
        uint16_t columns;
        std::string expected;
    };
    const std::string signature("NATIVE\n\xff\r\n\0", 11);
    // The length after the signature counts what follows it: 2 + 1 + 2 fixed bytes plus 4 per
    // column. Three columns give 5 + 12 = 17 (0x11), and 300 give 1205 (0x4b5).
    const Case cases[] = {
        {3, signature + std::string("\x11\0\0\0" "\x01\0" "\0" "\x03\0", 9) + std::string(12, '\xff')},
        {1, signature + std::string("\x09\0\0\0" "\x01\0" "\0" "\x01\0", 9) + std::string(4, '\xff')},
        {300, signature + std::string("\xb5\x04\0\0" "\x01\0" "\0" "\x2c\x01", 9) + std::string(1200, '\xff')},
    };
    for (const Case& c : cases) {
        Protocol::ByteBuffer buffer;
        KNativeRowWriter(c.columns).WriteHeader(buffer);
        EXPECT_EQ(Bytes(buffer), c.expected) << c.columns << " columns";
        EXPECT_EQ(buffer.length, 20u + 4u * c.columns);
    }
}

TEST(NativeRowWriterTest, RowsCarryLengthBitmapAndNonNullValues)
{
    struct Case {
        const char* name;
        std::vector<Param> params;
        std::string expected;
    };
    // The row length leaves out itself and the bitmap: "ab", NULL and empty give 4 + 2 + 4 = 10.
    // The bitmap fills from the high bit, so a NULL in column two is 0x40 and a ninth column opens
    // a second byte. Literals are split because "\0" followed by "7" would read as one octal
    // escape.
    const Case cases[] = {
        {"text, NULL and empty", {{{"ab"}}, {{}, true}, {{""}}},
         std::string("\x0a\0\0\0" "\x40" "\x02\0\0\0" "ab" "\0\0\0\0", 15)},
        {"nine NULLs", std::vector<Param>(9, Param{{}, true}), std::string("\0\0\0\0" "\xff\x80", 6)},
        {"eight values, one bitmap byte", std::vector<Param>(8, Param{{"7"}}),
         std::string("\x28\0\0\0" "\0", 5) + [] {
             std::string values;
             for (int i = 0; i < 8; ++i) values += std::string("\x01\0\0\0" "7", 5);
             return values;
         }()},
        {"pieces joined under one length", {{{"hello", "abc"}}, {{}, true}},
         std::string("\x0c\0\0\0" "\x40" "\x08\0\0\0" "helloabc", 17)},
        {"wide value", {{{std::string(70000, 'w')}}},
         std::string("\x74\x11\x01\0" "\0" "\x70\x11\x01\0", 9) + std::string(70000, 'w')},
        {"binary bytes pass untouched", {{{std::string("\0\xff\n", 3)}}},
         std::string("\x07\0\0\0" "\0" "\x03\0\0\0" "\0\xff\n", 12)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeRow(c.params), c.expected) << c.name;
    }
}

TEST(NativeRowWriterTest, RowBeyondTheBufferLimitIsRefusedBeforeAnythingIsWritten)
{
    const KNativeRowWriter writer(2);
    const int32_t totals[] = {20, 8};
    const int32_t counts[] = {1, 1};
    // Length field, one bitmap byte, then 4 + 20 and 4 + 8: 41 bytes, more than the 32 given to
    // the buffer below.
    EXPECT_EQ(writer.RowSize(totals, counts), 4u + 1u + 24u + 12u);

    Protocol::ByteBuffer buffer(16, 32);
    EXPECT_THROW(writer.BeginRow(buffer, totals, counts), ClientException);
    EXPECT_EQ(buffer.length, 0u);

    // The largest lengths a row can name do not wrap the size.
    const int32_t huge[] = {INT32_MAX, INT32_MAX};
    // The sum is 4294967307, which 32-bit arithmetic would wrap to 11 and so let pass any limit
    // check.
    EXPECT_EQ(writer.RowSize(huge, counts), 5u + 2u * (4u + static_cast<uint64_t>(INT32_MAX)));
}

TEST(RejectedRowsTest, ReadsWholeLittleEndianNumbersOnly)
{
    Protocol::ByteBuffer data;
    // Two whole 8-byte numbers, 2 and 0x0101 = 257, then three stray bytes. The stray count is
    // returned, and the numbers are appended behind the 9 already in the vector.
    const std::string bytes("\x02\0\0\0\0\0\0\0" "\x01\x01\0\0\0\0\0\0" "\x07\0\0", 19);
    std::memcpy(data.getAppendPtr(bytes.size()), bytes.data(), bytes.size());
    data.finishAppend(bytes.size());
    std::vector<int64_t> numbers{9};
    EXPECT_EQ(Kestova::ReadRejectedRowNumbers(data, numbers), 3u);
    EXPECT_EQ(numbers, (std::vector<int64_t>{9, 2, 257}));
}

TEST(RejectedRowsTest, OutcomesFollowClientAndServerRejections)
{
    const KRowOutcome A = KRowOutcome::Accepted;
    const KRowOutcome C = KRowOutcome::ClientRejected;
    const KRowOutcome S = KRowOutcome::ServerRejected;
    struct Case {
        const char* name;
        uint64_t sets;
        std::vector<int64_t> client;
        std::vector<int64_t> server;
        uint64_t offset;
        std::vector<KRowOutcome> expected;
    };
    // Server numbers count rows of the whole stream, from 1, and skip sets the client held back.
    // With offset 5, row 7 is the second of this batch; with set 2 refused by the client, server
    // row 2 is set 3.
    const Case cases[] = {
        {"nothing rejected", 3, {}, {}, 0, {A, A, A}},
        {"first batch, server row 2", 5, {}, {2}, 0, {A, S, A, A, A}},
        {"second batch, server row 7 after five rows", 5, {}, {7}, 5, {A, S, A, A, A}},
        {"client set 2 shifts the server's rows", 4, {2}, {2}, 0, {A, C, S, A}},
        {"every set refused by the client", 2, {1, 2}, {}, 0, {C, C}},
        {"numbers out of order", 4, {}, {4, 1}, 0, {S, A, A, S}},
        {"numbers of other batches mark nothing", 3, {}, {1, 2, 9}, 2, {A, A, A}},
        {"a repeated number marks one row", 2, {}, {2, 2}, 0, {A, S}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Kestova::ClassifyBatchRows(c.sets, c.client, c.server, c.offset), c.expected) << c.name;
    }
}

} // namespace
