// Setting the session's locale on the server.

#include "libpq-int.h"

#include <cstring>

namespace
{
const size_t kMaxLocaleLength = 109;

// An escape-string literal reads the same whether or not the server treats
// backslashes in plain literals as escapes: quotes and backslashes doubled.
void buildLocaleStatement(PQExpBuffer sql, const char* locale)
{
    appendPQExpBufferStr(sql, "SET LOCALE TO E'");
    for (const char* cp = locale; *cp; ++cp)
    {
        if (*cp == '\'' || *cp == '\\')
            appendPQExpBufferChar(sql, *cp);
        appendPQExpBufferChar(sql, *cp);
    }
    appendPQExpBufferChar(sql, '\'');
}
} // namespace

int PQsetClientLocale(pg_conn* conn, const char* locale)
{
    if (!conn || conn->status != CONN_PHASE_OK || !locale || strlen(locale) > kMaxLocaleLength)
        return -1;

    PQExpBufferData sql;
    initPQExpBuffer(&sql);
    buildLocaleStatement(&sql, locale);
    pg_result* res = sql.data ? PQexec(conn, sql.data) : nullptr;
    termPQExpBuffer(&sql);

    const bool ok = res && PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    return ok ? 0 : -1;
}
