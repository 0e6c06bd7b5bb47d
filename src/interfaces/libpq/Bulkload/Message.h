#ifndef KESTOVA_PROTOCOL_MESSAGE_H
#define KESTOVA_PROTOCOL_MESSAGE_H

// The COPY LOCAL messages as value objects. File and row data are not
// messages: they travel as copy-data messages (Connection::sendData).

#include "Bulkload/ByteBuffer.h"
#include "MessageType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Protocol
{
class Message
{
public:
    virtual ~Message();
    virtual MessageType getType() const = 0;

    // The type's name; "<Unknown>" outside the enumeration.
    static std::string strType(MessageType type);
};

// The server's request names files or glob patterns and the two output
// files; the client's answer holds the expanded names and their sizes.
class VerifyLoadFiles : public Message
{
public:
    MessageType getType() const override { return MessageType::VerifyLoadFiles; }

    std::vector<std::string> files;
    std::vector<int64_t> sizes;
    std::string exceptionsFile;
    std::string rejectedFile;
};

class LoadNewFile : public Message
{
public:
    MessageType getType() const override { return MessageType::LoadNewFile; }

    std::string fileName;
};

// Rejected rows or exceptions for a client file (or, in a batch-insert
// stream, rejected row numbers).
class WriteFile : public Message
{
public:
    MessageType getType() const override { return MessageType::WriteFile; }

    std::string fileName;
    ByteBuffer data;
};

class EndOfBatch : public Message
{
public:
    MessageType getType() const override { return MessageType::EndofBatch; }
};

class EndOfLoad : public Message
{
public:
    MessageType getType() const override { return MessageType::EndofLoad; }
};

class InitiateStdinLoad : public Message
{
public:
    MessageType getType() const override { return MessageType::InitiateStdinLoad; }
};

} // namespace Protocol

#endif
