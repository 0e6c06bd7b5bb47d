/*
 * Covers the building blocks of COPY LOCAL that need no connection: the byte buffer, the message
 * types with their names, and the two exception classes. Appending to the buffer takes two steps,
 * getAppendPtr() to reserve room and finishAppend() to count the bytes written; reads then advance
 * a separate position.
 */
#include "Bulkload/ByteBuffer.h"
#include "Bulkload/Message.h"
#include "Errors/ClientException.h"
#include "Errors/ServerException.h"
#include "libpq-int.h"

#include <gtest/gtest.h>

#include <cstring>

using Protocol::ByteBuffer;

TEST(CopyLocalByteBuffer, StandardBufferAppendsReadsAndResets)
{
    ByteBuffer buffer;
    EXPECT_EQ(buffer.capacity, 131072u);
    EXPECT_EQ(buffer.maxCapacity, 33554432u);
    EXPECT_EQ(buffer.length, 0u);

    std::memcpy(buffer.getAppendPtr(5), "hello", 5);
    buffer.finishAppend(5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.read(2)), 2), "he");
    EXPECT_EQ(buffer.getAvailable(), 3u);
    // Three bytes are left after reading two of five, so asking for four must throw instead of
    // exposing bytes that were never appended.
    EXPECT_THROW(buffer.peek(4), ClientException);
    EXPECT_THROW(buffer.written(buffer.capacity), ClientException);

    buffer.reset();
    EXPECT_EQ(buffer.getAvailable(), 0u);
    EXPECT_EQ(buffer.capacity, 131072u);
}

TEST(CopyLocalByteBuffer, GrowsByDoublingKeepsContentAndStopsAtItsCap)
{
    ByteBuffer buffer(4, 20);
    std::memcpy(buffer.getAppendPtr(3), "abc", 3);
    buffer.finishAppend(3);
    // Moves the read position off zero, so the growth below also has to preserve it.
    buffer.read(1);

    // Reserving without finishAppend() changes the capacity but not the length, so the next call
    // again counts from 3.
    buffer.getAppendPtr(6); // needs 9: 4 -> 8 -> 16
    EXPECT_EQ(buffer.capacity, 16u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 3), "abc");
    EXPECT_EQ(buffer.readPosition, 1u);

    buffer.getAppendPtr(17); // needs 20: doubling is cut to the cap
    EXPECT_EQ(buffer.capacity, 20u);
    // 3 + 18 = 21 is one byte over the cap. 3 + UINT64_MAX wraps around to 2, so a check on the
    // plain sum would let it through. Neither refusal may alter the buffer.
    EXPECT_THROW(buffer.getAppendPtr(18), ClientException);
    EXPECT_THROW(buffer.getAppendPtr(UINT64_MAX), ClientException);
    EXPECT_EQ(buffer.capacity, 20u);
    EXPECT_EQ(buffer.length, 3u);
}

TEST(CopyLocalMessages, TypesAndNames)
{
    EXPECT_EQ(Protocol::VerifyLoadFiles().getType(), MessageType::VerifyLoadFiles);
    EXPECT_EQ(Protocol::LoadNewFile().getType(), MessageType::LoadNewFile);
    EXPECT_EQ(Protocol::WriteFile().getType(), MessageType::WriteFile);
    EXPECT_EQ(Protocol::EndOfBatch().getType(), MessageType::EndofBatch);
    EXPECT_EQ(Protocol::EndOfLoad().getType(), MessageType::EndofLoad);
    EXPECT_EQ(Protocol::InitiateStdinLoad().getType(), MessageType::InitiateStdinLoad);

    // Plain ints allow values outside the enum, 14 and -1, which must give a placeholder name
    // rather than an index out of range.
    const struct
    {
        int type;
        const char* name;
    } names[] = {{0, "FirstMessage"}, {4, "EndofBatch"}, {5, "EndofLoad"}, {9, "InitiateStdinLoad"},
                 {12, "VerifyLoadFiles"}, {13, "LastMessage"}, {14, "<Unknown>"}, {-1, "<Unknown>"}};
    for (const auto& n : names)
    {
        EXPECT_EQ(Protocol::Message::strType(static_cast<MessageType>(n.type)), n.name) << n.type;
    }
}

TEST(CopyLocalExceptions, CarryTheirFieldsAndMessages)
{
    const ClientException e("Bulkload/File.cpp", 42, NULL, "cannot read");
    EXPECT_EQ(e.file, "Bulkload/File.cpp");
    EXPECT_EQ(e.line, 42);
    // A null function name is stored as an empty string.
    EXPECT_EQ(e.function, "");
    EXPECT_STREQ(e.what(), "cannot read");

    pg_result* res = PQmakeEmptyPGresult(NULL, PGRES_FATAL_ERROR);
    pqSetResultError(res, "ERROR:  no such table\n");
    const ServerException s(res);
    EXPECT_STREQ(s.getMessage(), "ERROR:  no such table\n");
    // The result held by the exception is released here by the test.
    PQclear(s.result);
}
