// The notice hooks a connection starts with.

#include "libpq-int.h"

#include <cstdio>

void defaultNoticeReceiver(void*, const pg_result* res)
{
    // Results carry a copy of their connection's hooks.
    if (res->noticeHooks.noticeProcessor)
        res->noticeHooks.noticeProcessor(res->noticeHooks.noticeProcessorArg, PQresultErrorMessage(res));
}

void defaultNoticeProcessor(void*, const char* message)
{
    fprintf(stderr, "%s", message);
}
