// Client-side notices, delivered like server notices to the notice receiver.

#include "libpq-int.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The text is formatted into a fixed buffer, so anything past 1023 characters is cut off. Without
// a receiver, or when no result can be made, the notice is dropped.
void pqInternalNotice(const NoticeHooks* hooks, const char* fmt, ...)
{
    if (hooks->noticeReceiver == NULL)
    {
        return;
    }
    char msgBuf[1024];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(msgBuf, sizeof msgBuf, fmt, args);
    va_end(args);

    pg_result* res = PQmakeEmptyPGresult(NULL, PGRES_NONFATAL_ERROR);
    if (res == NULL)
    {
        return;
    }
    // Must precede the receiver call: defaultNoticeReceiver finds the processor through the
    // result's own copy.
    res->noticeHooks = *hooks;
    pqSaveMessageField(res, 'M', msgBuf);
    pqSaveMessageField(res, 'S', "NOTICE");
    const size_t length = std::strlen(msgBuf);
    // Two bytes beyond the text: the newline and the NUL.
    char* text = static_cast<char*>(pqResultAlloc(res, length + 2, false));
    if (text != NULL)
    {
        std::memcpy(text, msgBuf, length);
        text[length] = '\n';
        text[length + 1] = '\0';
        res->errorText = text;
    }
    hooks->noticeReceiver(hooks->noticeReceiverArg, res);
    PQclear(res);
}
