/*
 * Creates a private folder under /tmp, makes it the current directory and fills it with files on
 * request. Its path sits in one static string, set during preparation and read by both the file
 * writer and the exit handler. Preparation has to come first: with the path still empty, a file
 * name would resolve against the root folder.
 */
#include "FuzzWorkspace.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fuzz
{
namespace
{
std::string g_workspace;

void removeWorkspace()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_workspace, ignored);
}

void clearLibraryEnvironment()
{
    // Names are gathered before any is removed, because unsetenv shifts the array being walked.
    std::vector<std::string> names;
    for (char** entry = environ; *entry; ++entry)
    {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if (name.rfind("KESH_", 0) == 0 || name.rfind("PG", 0) == 0 || name.rfind("KRB5", 0) == 0)
            names.push_back(name);
    }
    for (const std::string& name : names)
        unsetenv(name.c_str());
}
} // namespace

void PrepareWorkspace()
{
    if (!g_workspace.empty())
        return;
    char folder[] = "/tmp/kestova-fuzz.XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
    {
        std::perror("fuzz workspace");
        std::abort();
    }
    g_workspace = folder;
    std::atexit(removeWorkspace);
    // Clearing comes before the setenv calls, or it would remove the values they set.
    clearLibraryEnvironment();
    setenv("KESH_HOME", folder, 1);
    setenv("PGSYSCONFDIR", folder, 1);
    // Kerberos finds no credentials and no realm, and so never reaches the network.
    setenv("KRB5CCNAME", (g_workspace + "/no-credentials").c_str(), 1);
    setenv("KRB5_CONFIG", (g_workspace + "/krb5.conf").c_str(), 1);
    WriteWorkspaceFile("krb5.conf", nullptr, 0);
}

void WriteWorkspaceFile(const std::string& name, const uint8_t* data, size_t size, mode_t mode)
{
    const std::string path = g_workspace + "/" + name;
    // open applies the mode only to a file it creates, so an old one goes first.
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0 || (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)))
    {
        std::perror(path.c_str());
        std::abort();
    }
    close(fd);
}
} // namespace fuzz
