// Client identification sent in the startup packet: operating system and
// operating-system user.

#include "libpq-int.h"
#include "port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>
#include <unistd.h>

namespace
{
const size_t kMaxOSInfoLength = 255;
const size_t kMaxOSUserNameLength = 127;
} // namespace

// Returns a malloc'd string that the caller frees, or NULL when memory runs out.
char* GetOSInfo()
{
    utsname info;
    if (uname(&info) != 0)
        return strdup("OS Info Unavailable");

    // The first pass only measures: "Linux 5.10 x86_64" gives 17, so 18 bytes are allocated.
    const int len = snprintf(nullptr, 0, "%s %s %s", info.sysname, info.release, info.machine);
    char* text = static_cast<char*>(malloc(static_cast<size_t>(len) + 1));
    if (text)
        snprintf(text, static_cast<size_t>(len) + 1, "%s %s %s", info.sysname, info.release, info.machine);
    return text;
}

void PQsetClientOS(pg_conn* conn)
{
    char* info = GetOSInfo();
    // A NULL info clears the field instead of keeping the old text.
    pqReplaceString(&conn->clientOS, info, kMaxOSInfoLength);
    free(info);
}

void pqSetClientOSUserName(pg_conn* conn)
{
    passwd pwdstr;
    passwd* pwd = nullptr;
    char pwdbuf[16384];
    const bool found = pqGetpwuid(getuid(), &pwdstr, pwdbuf, sizeof(pwdbuf), &pwd) == 0;
    // pw_name points into pwdbuf on this stack frame, so the connection must keep its own copy.
    pqReplaceString(&conn->clientOSUserName, found ? pwd->pw_name : nullptr, kMaxOSUserNameLength);
}
