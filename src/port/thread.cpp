#include "port.h"

#include <cstdio>
#include <cstring>

namespace
{
// strerror_r comes in two flavours: the XSI one returns a status and fills
// the buffer, the GNU one returns the text, which may live elsewhere.
[[maybe_unused]] const char* strerrorText(int status, char* buf)
{
    return status == 0 ? buf : nullptr;
}

[[maybe_unused]] const char* strerrorText(const char* text, char*)
{
    return text;
}
} // namespace

const char* pqStrerror(int errnum, char* buf, size_t buflen)
{
    if (buflen == 0)
        return "Unknown error";
    buf[0] = '\0';
    const char* text = strerrorText(strerror_r(errnum, buf, buflen), buf);
    if (text == nullptr || text[0] == '\0')
        text = "Unknown error";
    if (text != buf)
        snprintf(buf, buflen, "%s", text);
    return buf;
}

int pqGetpwuid(uid_t uid, passwd* resultbuf, char* buffer, size_t buflen, passwd** result)
{
    *result = nullptr;
    if (getpwuid_r(uid, resultbuf, buffer, buflen, result) != 0 || *result == nullptr)
        return -1;
    return 0;
}
