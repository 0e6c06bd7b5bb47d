// The service file: named sections of option values, chosen by the service
// option or PGSERVICE.

#include "libpq-int.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const char kDefaultSysconfDir[] = "/etc/kestova";
const size_t kLineBufferSize = 255;
// fgets stores at most 254 characters in the buffer, so any line of 254 or more, newline included,
// arrives with length 254 and is refused; a long line is thus never taken for two.
const size_t kMaxLineLength = 253;

enum ServiceResult
{
    SERVICE_OK = 0,
    SERVICE_FILE_MISSING = 1,
    SERVICE_LINE_TOO_LONG = 2,
    SERVICE_SYNTAX_ERROR = 3
};

// header points at the '['. The closing bracket must follow the name directly, which keeps a mere
// prefix from matching: for "[db1]" and service "db" the names compare equal, but header[3] is
// '1', so the result is false.
bool isWantedSection(const char* header, const char* service)
{
    const size_t len = strlen(service);
    return strncmp(header + 1, service, len) == 0 && header[1 + len] == ']';
}

// Stores keyword=value of a line of the wanted section unless the option
// already has a value (the option string and earlier lines win).
int applyServiceLine(char* line, ConnectionOptionRow* options, PQExpBuffer errorMessage,
                     const char* path, int lineNumber)
{
    // The first '=' splits the line, so a value may contain more of them. Nothing is trimmed:
    // "port = 1" looks up the keyword with its trailing blank and stores no value under "port".
    char* eq = strchr(line, '=');
    ConnectionOptionRow* row = nullptr;
    if (eq)
    {
        *eq = '\0';
        for (ConnectionOptionRow* r = options; r->keyword && !row; ++r)
        {
            if (strcmp(r->keyword, line) == 0)
                row = r;
        }
    }
    if (!row)
    {
        printfPQExpBuffer(errorMessage, "ERROR: syntax error in service file '%s', line %d\n", path, lineNumber);
        return SERVICE_SYNTAX_ERROR;
    }
    if (!row->value)
    {
        // A copy is needed because line lies in the reader's buffer, which the next fgets
        // overwrites.
        row->value = strdup(eq + 1);
        if (!row->value)
        {
            printfPQExpBuffer(errorMessage, "out of memory\n");
            return SERVICE_SYNTAX_ERROR;
        }
    }
    return SERVICE_OK;
}

// Gives SERVICE_OK also when no section matches, with the options untouched. After an error,
// values stored from earlier lines stay in the rows.
int readServiceFile(FILE* f, const char* service, ConnectionOptionRow* options, PQExpBuffer errorMessage,
                    const char* path)
{
    char buf[kLineBufferSize];
    bool inWantedSection = false;
    int lineNumber = 0;
    while (fgets(buf, sizeof(buf), f))
    {
        lineNumber++;
        size_t len = strlen(buf);
        if (len > kMaxLineLength)
        {
            printfPQExpBuffer(errorMessage, "ERROR: line %d too long in service file '%s'\n", lineNumber, path);
            return SERVICE_LINE_TOO_LONG;
        }
        if (len > 0 && buf[len - 1] == '\n')
            buf[--len] = '\0';

        char* line = buf;
        // isspace is undefined for negative values other than EOF, hence the cast.
        while (*line && isspace(static_cast<unsigned char>(*line)))
            line++;
        if (*line == '\0' || *line == '#')
            continue;

        if (*line == '[')
        {
            // The next header of any name ends the search, so a second section for the same
            // service is not read.
            if (inWantedSection)
                return SERVICE_OK;
            inWantedSection = isWantedSection(line, service);
            continue;
        }
        if (inWantedSection)
        {
            const int rc = applyServiceLine(line, options, errorMessage, path, lineNumber);
            if (rc != SERVICE_OK)
                return rc;
        }
    }
    return SERVICE_OK;
}
} // namespace

int parseServiceInfo(ConnectionOptionRow* options, PQExpBuffer errorMessage)
{
    // The environment has not been applied to the rows yet, so only the
    // second variable can name the service here.
    const char* service = conninfo_getval(options, "service");
    if (!service)
        service = getenv("PGSERVICE");
    if (!service)
        return SERVICE_OK;

    // PGSYSCONFDIR replaces only the directory; the file name is fixed.
    const char* dir = getenv("PGSYSCONFDIR");
    char path[1024];
    snprintf(path, sizeof(path), "%s/kx_service.conf", dir ? dir : kDefaultSysconfDir);

    FILE* f = fopen(path, "r");
    if (!f)
    {
        printfPQExpBuffer(errorMessage, "ERROR: Service file '%s' not found\n", path);
        return SERVICE_FILE_MISSING;
    }
    const int rc = readServiceFile(f, service, options, errorMessage, path);
    fclose(f);
    return rc;
}
