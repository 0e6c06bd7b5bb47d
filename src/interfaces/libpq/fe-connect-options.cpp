// Connection options: the option table with its environment variables and
// defaults, the option-string parser, and the creation of a configured
// connection record.

#include "libpq-int.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// The columns are keyword, first and second environment variable, default, and current value. The
// value column stays null here because this table is only a template that conninfo_parse copies
// and fills. The row with a null keyword ends the loops over the table, so it must stay last.
const ConnectionOptionRow PQconninfoOptions[] = {
    {"authtype", "KESH_AUTHTYPE", "PGAUTHTYPE", "", nullptr},
    {"service", "KESH_SERVICE", "PGSERVICE", nullptr, nullptr},
    {"user", "KESH_USER", "PGUSER", nullptr, nullptr},
    {"password", "KESH_PASSWORD", "PGPASSWORD", nullptr, nullptr},
    {"connect_timeout", "KESH_CONNECT_TIMEOUT", "PGCONNECT_TIMEOUT", nullptr, nullptr},
    {"dbname", "KESH_DATABASE", "PGDATABASE", nullptr, nullptr},
    {"host", "KESH_HOST", "PGHOST", nullptr, nullptr},
    {"hostaddr", "KESH_HOSTADDR", "PGHOSTADDR", nullptr, nullptr},
    {"port", "KESH_PORT", "PGPORT", "5433", nullptr},
    {"preferred_address_family", "KESH_AFPREF", "PGAFPREF", nullptr, nullptr},
    {"tty", "KESH_TTY", "PGTTY", "", nullptr},
    {"options", "KESH_OPTIONS", "PGOPTIONS", "", nullptr},
    {"requiressl", "KESH_REQUIRESSL", "PGREQUIRESSL", "0", nullptr},
    {"sslmode", "KESH_SSLMODE", "PGSSLMODE", "prefer", nullptr},
    {"krbsrvname", "KESH_KRBSRVNAME", "PGKRBSRVNAME", "kestova", nullptr},
    {"krbhostname", "KESH_KRBHOSTNAME", "PGKRBHOSTNAME", "", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// sendStartupPacket hands this table to pqBuildStartupPacket3. Each entry pairs two environment
// variable names with a setting name.
const EnvironmentOptionRow EnvironmentOptions[] = {
    {"KESH_DATESTYLE", "PGDATESTYLE", "datestyle"},
    {"KESH_TZ", "PGTZ", "timezone"},
    {"KESH_GEQO", "PGGEQO", "geqo"},
    {nullptr, nullptr, nullptr},
};

namespace
{
// The connection code tells modes apart by their first letter: 'r' and 'v' require TLS, 'p' may
// fall back to a plain connection, 'a' may retry with TLS. A new mode must fit the behaviour of
// its first letter.
const char* const kSslModes[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};

ConnectionOptionRow* findOption(ConnectionOptionRow* options, const char* keyword)
{
    for (ConnectionOptionRow* row = options; row->keyword; ++row)
    {
        if (strcmp(row->keyword, keyword) == 0)
            return row;
    }
    return nullptr;
}

// Stores a copy of value in the row, the password wiped when replaced.
bool setOptionValue(ConnectionOptionRow* row, const char* value)
{
    // The copy is made before the old value is released, so running out of memory leaves the row
    // unchanged.
    char* copy = strdup(value);
    if (!copy)
        return false;
    pqFreeSecret(row->value);
    row->value = copy;
    return true;
}

// The copy is shallow: keywords, variable names and defaults still point at the static strings,
// and only the values become heap memory. That is why PQconninfoFree releases the values and the
// block but nothing else. The size includes the ending row.
ConnectionOptionRow* copyOptionTable()
{
    const size_t size = sizeof(PQconninfoOptions);
    ConnectionOptionRow* options = static_cast<ConnectionOptionRow*>(malloc(size));
    if (options)
        memcpy(options, PQconninfoOptions, size);
    return options;
}

char* skipSpaces(char* cp)
{
    // The cast matters because isspace is undefined for negative char values, which bytes above
    // 127 can be.
    while (*cp && isspace(static_cast<unsigned char>(*cp)))
        cp++;
    return cp;
}

// Reads a value at cp, in place: single-quoted up to the closing quote, or
// bare up to whitespace; a backslash takes the next character literally.
// The unescaped text is written back starting at cp (over the opening
// quote). Returns the position after the value, NULL for an unterminated quote.
char* readValue(char* cp)
{
    const bool quoted = *cp == '\'';
    if (quoted)
        cp++;
    // Writing starts on the opening quote, because the caller takes the value from the position it
    // passed in. The output never overtakes the input, since quotes and backslashes are dropped:
    // 'it\'s' becomes it's, starting where the quote stood.
    char* out = cp - (quoted ? 1 : 0);
    for (;;)
    {
        if (*cp == '\0')
        {
            if (quoted)
                return nullptr;
            *out = '\0';
            // The position of the NUL itself is returned, not the one after it, so the parser's
            // loop sees the end of the string.
            return cp;
        }
        if (quoted ? *cp == '\'' : isspace(static_cast<unsigned char>(*cp)) != 0)
        {
            *out = '\0';
            return cp + 1;
        }
        // A backslash that is the very last character has nothing to escape and is kept as text.
        if (*cp == '\\' && cp[1] != '\0')
            cp++;
        *out++ = *cp++;
    }
}

// Parses keyword=value pairs of the option string into options.
bool parseOptionString(char* buf, ConnectionOptionRow* options, PQExpBuffer errorMessage)
{
    // Keywords and values are cut out of buf in place, and setOptionValue copies each value, so
    // the caller can free buf afterwards. An empty string succeeds and sets nothing. When a
    // keyword is repeated, the last value wins.
    char* cp = skipSpaces(buf);
    while (*cp)
    {
        const char* keyword = cp;
        while (*cp && *cp != '=' && !isspace(static_cast<unsigned char>(*cp)))
            cp++;
        if (*cp != '=')
        {
            // Whitespace may stand before the "=", as in "host = db". The keyword is ended at the
            // first space, but at the end of the string cp must not move past the NUL.
            if (*cp)
                *cp++ = '\0';
            cp = skipSpaces(cp);
            if (*cp != '=')
            {
                printfPQExpBuffer(errorMessage, "missing \"=\" after \"%s\" in connection info string\n", keyword);
                return false;
            }
        }
        *cp++ = '\0';
        // Whitespace after the "=" is skipped as well, so an empty value has to be written as ''.
        // In "host= port=1" the host becomes "port=1".
        cp = skipSpaces(cp);

        const char* value = cp;
        char* next = readValue(cp);
        if (!next)
        {
            printfPQExpBuffer(errorMessage, "unterminated quoted string in connection info string\n");
            return false;
        }

        ConnectionOptionRow* row = findOption(options, keyword);
        if (!row)
        {
            printfPQExpBuffer(errorMessage, "invalid connection option \"%s\"\n", keyword);
            return false;
        }
        if (!setOptionValue(row, value))
        {
            printfPQExpBuffer(errorMessage, "out of memory\n");
            return false;
        }
        cp = skipSpaces(next);
    }
    return true;
}

// Fills every row still unset from its variables, its default, or for the
// user the login name.
bool applyDefaults(ConnectionOptionRow* options, PQExpBuffer errorMessage)
{
    for (ConnectionOptionRow* row = options; row->keyword; ++row)
    {
        if (row->value)
            continue;
        // The first variable beats the second, and both beat the default. A variable that exists
        // but is empty counts as set, so it hides the default.
        const char* value = getenv(row->firstEnvVar);
        if (!value)
            value = getenv(row->secondEnvVar);
        if (!value)
            value = row->compiledDefault;
        if (value)
        {
            if (!setOptionValue(row, value))
            {
                printfPQExpBuffer(errorMessage, "out of memory\n");
                return false;
            }
        }
        else if (strcmp(row->keyword, "user") == 0)
        {
            // The row takes over the returned string, which PQconninfoFree later releases with the
            // others.
            row->value = fe_getauthname(errorMessage);
        }
    }
    return true;
}

void copyOption(char** field, const ConnectionOptionRow* options, const char* keyword)
{
    pqReplaceString(field, conninfo_getval(options, keyword));
}

// Replaces a field with an argument of PQcreateConn when it is given and non-empty.
void applyArgument(char** field, const char* argument)
{
    if (argument && *argument)
        pqReplaceString(field, argument);
}
} // namespace

// The sources are applied in order of precedence: the string, then the service information, then
// environment and defaults, which fill only rows still unset. The caller owns the result and
// releases it with PQconninfoFree. On failure the result is null and the reason is in
// errorMessage.
ConnectionOptionRow* conninfo_parse(const char* conninfo, PQExpBuffer errorMessage)
{
    ConnectionOptionRow* options = copyOptionTable();
    char* buf = strdup(conninfo);
    // Either allocation may have failed. Plain free is enough here, because it accepts null and no
    // row has a value yet.
    if (!options || !buf)
    {
        printfPQExpBuffer(errorMessage, "out of memory\n");
        free(options);
        free(buf);
        return nullptr;
    }

    const bool parsed = parseOptionString(buf, options, errorMessage);
    free(buf);
    if (!parsed || parseServiceInfo(options, errorMessage) != 0 || !applyDefaults(options, errorMessage))
    {
        PQconninfoFree(options);
        return nullptr;
    }
    return options;
}

// The returned text still belongs to the table and must not be used after PQconninfoFree. Null can
// mean an unknown keyword or an option without a value.
const char* conninfo_getval(const ConnectionOptionRow* connOptions, const char* keyword)
{
    for (const ConnectionOptionRow* row = connOptions; row->keyword; ++row)
    {
        if (strcmp(row->keyword, keyword) == 0)
            return row->value;
    }
    return nullptr;
}

void PQconninfoFree(ConnectionOptionRow* connOptions)
{
    if (!connOptions)
        return;
    // Every value goes through pqFreeSecret, since the rows carry no mark saying which one holds a
    // password.
    for (ConnectionOptionRow* row = connOptions; row->keyword; ++row)
        pqFreeSecret(row->value);
    free(connOptions);
}

bool connectOptions1(pg_conn* conn, const char* conninfo)
{
    ConnectionOptionRow* options = conninfo_parse(conninfo, &conn->errorMessage);
    if (!options)
    {
        conn->status = CONN_PHASE_OPTIONS_INVALID;
        return false;
    }

    copyOption(&conn->hostaddr, options, "hostaddr");
    copyOption(&conn->host, options, "host");
    copyOption(&conn->port, options, "port");
    copyOption(&conn->tty, options, "tty");
    copyOption(&conn->options, options, "options");
    copyOption(&conn->dbname, options, "dbname");
    copyOption(&conn->user, options, "user");
    // The old password is released through pqFreeSecret rather than copyOption. If no option gives
    // a new one, the field stays null, which makes connectOptions2 look in the password file.
    pqFreeSecret(conn->password);
    conn->password = nullptr;
    if (const char* password = conninfo_getval(options, "password"))
        conn->password = strdup(password);
    copyOption(&conn->connect_timeout, options, "connect_timeout");
    copyOption(&conn->sslmode, options, "sslmode");
    // This has to follow the copy of sslmode, because a requiressl value starting with '1'
    // overrides it.
    const char* requiressl = conninfo_getval(options, "requiressl");
    if (requiressl && requiressl[0] == '1')
        pqReplaceString(&conn->sslmode, "require");
    copyOption(&conn->krbsrvname, options, "krbsrvname");
    copyOption(&conn->krbhostname, options, "krbhostname");
    if (const char* family = conninfo_getval(options, "preferred_address_family"))
        conn->addressFamilyPreference = addressFamilyPreferenceFromString(family);

    PQconninfoFree(options);
    return true;
}

// Completes the record once the arguments have been merged. The order counts: the database name
// must be settled before the password lookup that uses it, and that lookup needs host before a
// socket path is moved out of it.
bool connectOptions2(pg_conn* conn)
{
    if ((!conn->dbname || !conn->dbname[0]) && conn->user)
        pqReplaceString(&conn->dbname, conn->user);

    if (!conn->password)
        conn->password = PasswordFromFile(conn->host, conn->port, conn->dbname, conn->user);
    if (conn->password)
    {
        conn->noPassword = 0;
    }
    else
    {
        // The empty string keeps the field non-null, and noPassword records that none was found.
        // An empty password given by the caller leaves noPassword at 0.
        conn->password = strdup("");
        conn->noPassword = 1;
    }

    if (conn->host && conn->host[0] == '/')
    {
        free(conn->socketPath);
        // The string itself changes owner, so host must be nulled or both fields would point at
        // the same memory.
        conn->socketPath = conn->host;
        conn->host = nullptr;
    }

    if (!conn->sslmode)
        conn->sslmode = strdup("prefer");
    if (!pqCheckSslmode(conn))
    {
        conn->status = CONN_PHASE_OPTIONS_INVALID;
        return false;
    }
    return true;
}

// A mode that is not set passes. Otherwise it must match a known name exactly, including case.
bool pqCheckSslmode(pg_conn* conn)
{
    if (!conn->sslmode)
        return true;
    for (const char* known : kSslModes)
    {
        if (strcmp(conn->sslmode, known) == 0)
            return true;
    }
    printfPQExpBuffer(&conn->errorMessage,
                      "invalid sslmode value: \"%s\" (accepted: disable, allow, prefer, require, verify-ca, "
                      "verify-full)\n",
                      conn->sslmode);
    return false;
}

// Accepts digits only, so a sign, a space or an empty text gives -1; leading zeros are fine and
// "007" gives 7.
int pqWholeNumber(const char* text, int highest)
{
    if (!text || !text[0])
        return -1;
    int64_t number = 0;
    for (const char* cp = text; *cp; ++cp)
    {
        if (*cp < '0' || *cp > '9')
            return -1;
        number = number * 10 + (*cp - '0');
        // Checking after each digit keeps the number within reach of highest, so a long run of
        // digits cannot overflow it. With highest 100, "1010" is refused at 101.
        if (number > highest)
            return -1;
    }
    return static_cast<int>(number);
}

int PQportNumber(const char* port)
{
    const int number = pqWholeNumber(port, kHighestPort);
    // 0 is a whole number but not a usable port, so it is reported as -1 too.
    return number == 0 ? -1 : number;
}

// Null is returned only when no record could be created. Other failures still return a record,
// with the error in its status and message, which the caller must release.
pg_conn* PQcreateConn(const char* host, const char* port, const char* options, const char* tty,
                      const char* dbname, const char* user, const char* password, const char* sslmode)
{
    pg_conn* conn = makeEmptyPGconn();
    if (!conn)
        return nullptr;
    // Parsing an empty string loads the environment and the defaults; the arguments below then
    // override them.
    if (!connectOptions1(conn, ""))
        return conn;

    applyArgument(&conn->host, host);
    // certificateHost comes from the host argument alone. A load balance redirect replaces host
    // and port but does not write this field.
    applyArgument(&conn->certificateHost, host);
    applyArgument(&conn->port, port);
    applyArgument(&conn->options, options);
    applyArgument(&conn->tty, tty);
    applyArgument(&conn->dbname, dbname);
    applyArgument(&conn->user, user);
    // Unlike the arguments above, an empty password counts as given: it replaces the earlier one
    // and prevents the password file lookup.
    if (password)
    {
        pqFreeSecret(conn->password);
        conn->password = strdup(password);
    }
    if (sslmode)
        pqReplaceString(&conn->sslmode, sslmode);

    // The result can be ignored, because a failure has already set the status to
    // CONN_PHASE_OPTIONS_INVALID.
    connectOptions2(conn);
    return conn;
}
