// Adds the driver's entry to the driver manager's odbcinst.ini, or removes it, in both the
// system's and the user's file, through iODBC's installer library.

#include <odbcinst.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::size_t KEYWORDS_SIZE = 2048;
const WORD PATH_OUT_SIZE = 1024;
const WORD MESSAGE_SIZE = 512;

const char* ScopeName(UWORD mode)
{
    return mode == ODBC_SYSTEM_DSN ? "System" : "User";
}

void Usage(const char* program)
{
    std::printf("%s can be used to register the ODBC driver with the iODBC driver manager.\n", program);
    std::printf("Usage: %s add <driver-name> <driver-path>\n", program);
    std::printf("       %s remove <driver-name>\n", program);
}

void PrintError(const char* context, UWORD mode)
{
    DWORD code = 0;
    char message[MESSAGE_SIZE] = {};
    WORD length = 0;
    if (SQLInstallerError(1, &code, message, MESSAGE_SIZE, &length) == SQL_SUCCESS) {
        std::printf("%s in %s odbcinst.ini file: [%d]: %s\n", context, ScopeName(mode), static_cast<int>(code),
                    message);
    } else {
        std::printf("Unknown error accessing %s odbcinst.ini file.\n", ScopeName(mode));
    }
}

// The installer wants the folder the driver is installed in, and refuses the file itself.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The driver's registered library in the scope's odbcinst.ini; "" when it has no entry there.
// iODBC's installer reports no usage counts and "removes" drivers it does not have, so the
// entry itself tells whether the driver is present.
std::string RegisteredPath(const char* name, UWORD mode)
{
    SQLSetConfigMode(mode);
    char path[PATH_OUT_SIZE] = {};
    const int length = SQLGetPrivateProfileString(name, "Driver", "", path, PATH_OUT_SIZE, "odbcinst.ini");
    return length > 0 ? std::string(path) : std::string();
}

// keywords starts with the driver's name.
bool TryInstall(const char* keywords, const char* path, UWORD mode)
{
    const std::string folder = FolderOf(path);
    SQLSetConfigMode(mode);
    std::vector<char> pathOut(PATH_OUT_SIZE, '\0');
    DWORD usageCount = 0;
    WORD pathOutLength = 0;
    if (!SQLInstallDriverEx(keywords, folder.c_str(), pathOut.data(), PATH_OUT_SIZE, &pathOutLength, ODBC_INSTALL_INQUIRY,
                            &usageCount)) {
        PrintError("Error inquiring about installed drivers", mode);
    }
    const std::string registered = RegisteredPath(keywords, mode);
    if (usageCount != 0 || !registered.empty()) {
        std::printf("Driver already installed at %s. Skipping adding entry to %s odbcinst.ini file.\n",
                    registered.empty() ? pathOut.data() : registered.c_str(), ScopeName(mode));
        return true;
    }
    std::printf("Driver not present in %s odbcinst.ini. Adding it using path %s\n", ScopeName(mode), path);
    SQLSetConfigMode(mode);
    const bool added = SQLInstallDriverEx(keywords, folder.c_str(), pathOut.data(), PATH_OUT_SIZE, &pathOutLength,
                                          ODBC_INSTALL_COMPLETE, &usageCount);
    if (added) {
        std::printf("Driver was successfully added.\n");
    } else {
        PrintError("Unable to write odbcinst.ini entry", mode);
    }
    return added;
}

bool TryUninstall(const char* name, UWORD mode)
{
    if (RegisteredPath(name, mode).empty()) {
        std::printf("Driver %s not found in %s odbcinst.ini file.\n", name, ScopeName(mode));
        return false;
    }
    SQLSetConfigMode(mode);
    DWORD usageCount = 0;
    const bool removed = SQLRemoveDriver(name, FALSE, &usageCount);
    if (removed) {
        std::printf("Succesfully removed driver %s from %s odbcinst.ini. New usage count is %d.\n", name,
                    ScopeName(mode), static_cast<int>(usageCount));
    } else {
        PrintError("Unable to remove driver", mode);
    }
    return removed;
}

// The installer's keyword list: the name, NUL, "Driver=" and the path, NUL, and the list's
// closing NUL. Empty when it does not fit: a cut list would lose its closing NULs.
std::string Keywords(const char* name, const char* path)
{
    std::string keywords = std::string(name) + '\0' + "Driver=" + path + '\0' + '\0';
    return keywords.size() > KEYWORDS_SIZE ? std::string() : keywords;
}

int Add(const char* name, const char* path)
{
    const std::string keywords = Keywords(name, path);
    bool added = false;
    if (keywords.empty()) {
        std::printf("The driver name and path are too long.\n");
    } else {
        // both scopes are always tried
        const bool system = TryInstall(keywords.data(), path, ODBC_SYSTEM_DSN);
        const bool user = TryInstall(keywords.data(), path, ODBC_USER_DSN);
        added = system || user;
    }
    if (!added) {
        std::printf("Error: could not add driver %s to system or user odbcinst.ini\n", name);
        return 2;
    }
    return 0;
}

int Remove(const char* name)
{
    const bool system = TryUninstall(name, ODBC_SYSTEM_DSN);
    const bool user = TryUninstall(name, ODBC_USER_DSN);
    if (!system && !user) {
        std::printf("Error: no driver named %s detected; nothing to remove\n", name);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "add") == 0) {
        return Add(argv[2], argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "remove") == 0) {
        return Remove(argv[2]);
    }
    Usage(argc > 0 ? argv[0] : "driver_register");
    return 1;
}
