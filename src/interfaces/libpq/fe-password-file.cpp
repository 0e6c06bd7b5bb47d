// The password file ".pgpass" in the home directory, and the home directory itself.

#include "libpq-int.h"
#include "port.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kPasswordFileName[] = ".pgpass";
const char kDefaultHost[] = "localhost";
const char kDefaultPort[] = "5433";
const size_t kMaxHomeLength = 1023;

// Matches the field at buf against token. A field of just '*' matches
// anything; otherwise a backslash takes the next character literally and the
// field must end (unescaped ':') exactly where token ends. Returns the
// position after the field's ':', or NULL when it does not match.
char* pwdfMatchesString(char* buf, const char* token)
{
    if (buf[0] == '*' && buf[1] == ':')
        return buf + 2;

    bool escaped = false;
    for (char* cp = buf; *cp; ++cp)
    {
        if (*cp == '\\' && !escaped)
        {
            escaped = true;
            continue;
        }
        if (*cp == ':' && !escaped && *token == '\0')
            return cp + 1;
        escaped = false;
        if (*token == '\0' || *cp != *token)
            return nullptr;
        token++;
    }
    return nullptr;
}

// The password of a line matching all four values, or NULL.
char* matchLine(char* line, const char* hostname, const char* port, const char* dbname, const char* username)
{
    char* cp = pwdfMatchesString(line, hostname);
    if (cp)
        cp = pwdfMatchesString(cp, port);
    if (cp)
        cp = pwdfMatchesString(cp, dbname);
    if (cp)
        cp = pwdfMatchesString(cp, username);
    return cp;
}

// A file that others may read is not trusted with passwords.
bool isPrivateFile(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    if (st.st_mode & (S_IRWXG | S_IRWXO))
    {
        fprintf(stderr,
                "WARNING: Password file [%s] has world or group read access; permission should be u=rw (0600)\n",
                path);
        return false;
    }
    return true;
}

// Lines are read whole, whatever their length, so that a long line is never
// taken for two entries.
char* searchPasswordFile(FILE* f, const char* hostname, const char* port, const char* dbname,
                         const char* username)
{
    char* line = nullptr;
    size_t capacity = 0;
    char* password = nullptr;
    ssize_t len;
    while (!password && (len = getline(&line, &capacity, f)) >= 0)
    {
        if (len > 0 && line[len - 1] == '\n')
            line[--len] = '\0';
        if (len == 0)
            continue;
        if (const char* found = matchLine(line, hostname, port, dbname, username))
            password = strdup(found);
        explicit_bzero(line, static_cast<size_t>(len));
    }
    free(line);
    return password;
}
} // namespace

bool pqGetHomeDirectory(char* buf, int bufsize)
{
    if (bufsize <= 0)
        return false;
    const size_t size = static_cast<size_t>(bufsize);

    if (const char* home = getenv("KESH_HOME"))
    {
        snprintf(buf, size < kMaxHomeLength + 1 ? size : kMaxHomeLength + 1, "%s", home);
        return true;
    }

    passwd pwdstr;
    passwd* pwd = nullptr;
    char pwdbuf[16384];
    if (pqGetpwuid(geteuid(), &pwdstr, pwdbuf, sizeof(pwdbuf), &pwd) != 0)
        return false;
    snprintf(buf, size, "%s", pwd->pw_dir);
    return true;
}

char* PasswordFromFile(const char* hostname, const char* port, const char* dbname, const char* username)
{
    if (!dbname || !dbname[0] || !username || !username[0])
        return nullptr;
    if (!hostname)
        hostname = kDefaultHost;
    if (!port)
        port = kDefaultPort;

    char homedir[1024];
    if (!pqGetHomeDirectory(homedir, sizeof(homedir)))
        return nullptr;
    char path[1024 + sizeof(kPasswordFileName) + 1];
    snprintf(path, sizeof(path), "%s/%s", homedir, kPasswordFileName);

    if (!isPrivateFile(path))
        return nullptr;
    FILE* f = fopen(path, "r");
    if (!f)
        return nullptr;
    char* password = searchPasswordFile(f, hostname, port, dbname, username);
    fclose(f);
    return password;
}
