#ifndef KESTOVA_MESSAGETYPE_H
#define KESTOVA_MESSAGETYPE_H

// The COPY LOCAL messages. In a result, LastMessage means no load message is pending.
enum MessageType
{
    FirstMessage = 0,
    ErrorMsg = 1,
    NoticeMsg = 2,
    LoadStart = 3,
    EndofBatch = 4,
    EndofLoad = 5,
    LoadData = 6,
    LoadDone = 7,
    NoData = 8,
    InitiateStdinLoad = 9,
    WriteFile = 10,
    LoadNewFile = 11,
    VerifyLoadFiles = 12,
    LastMessage = 13
};

#endif
