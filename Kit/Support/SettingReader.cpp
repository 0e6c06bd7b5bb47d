/*
 * Locates the driver's configuration file and scans it line by line for one key. The two setters
 * store the file name and the variable name under a mutex; a look-up copies both under that lock,
 * then searches and reads files without holding it. Until a file name has been set, a search finds
 * nothing and ReadSetting gives an empty text.
 */
#include "SettingReader.h"

#include "LibraryLocation.h"
#include "NeverDestroyed.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>

namespace Kit {
namespace {

const char* const DRIVER_SECTION = "Driver";

std::mutex g_mutex;
NeverDestroyed<std::string> g_fileName;
NeverDestroyed<std::string> g_variableName;

// stat follows symbolic links, so a link to a regular file counts as a file.
bool IsFile(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    // substr would throw for a start of npos, so text made of blanks alone ends here.
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The value of the key in the driver section; later lines override earlier ones.
std::string FindValue(std::istream& in, const std::string& key)
{
    std::string value;
    bool inDriverSection = false;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        // Both brackets must be there, so the line has at least two characters and size() - 2
        // cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            inDriverSection = strcasecmp(Trim(line.substr(1, line.size() - 2)).c_str(), DRIVER_SECTION) == 0;
            continue;
        }
        // Only the first equals sign splits the line, so "Path = a=b" gives the value "a=b".
        size_t equals = line.find('=');
        if (inDriverSection && equals != std::string::npos &&
            strcasecmp(Trim(line.substr(0, equals)).c_str(), key.c_str()) == 0) {
            value = Trim(line.substr(equals + 1));
        }
    }
    return value;
}

} // namespace

void SettingReader::SetConfigurationIniFile(const std::string& fileName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    *g_fileName = fileName;
}

void SettingReader::SetUnixConfigEnvVariable(const std::string& variableName)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    *g_variableName = variableName;
}

std::string SettingReader::FindConfigurationFile()
{
    std::string fileName;
    std::string variableName;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        fileName = *g_fileName;
        variableName = *g_variableName;
    }
    if (fileName.empty()) {
        return std::string();
    }
    const char* variable = variableName.empty() ? nullptr : std::getenv(variableName.c_str());
    if (variable != nullptr && *variable != '\0') {
        std::string path(variable);
        if (IsFolder(path)) {
            // With the variable set to the folder "/opt/kit" and the file name "kit.ini", the path
            // becomes "/opt/kit/kit.ini".
            path += "/" + fileName;
        }
        return IsFile(path) ? path : std::string();
    }
    std::string libraryFolder = GetLibraryFolder();
    if (!libraryFolder.empty() && IsFile(libraryFolder + "/" + fileName)) {
        return libraryFolder + "/" + fileName;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0' && IsFile(std::string(home) + "/." + fileName)) {
        return std::string(home) + "/." + fileName;
    }
    std::string system = "/etc/" + fileName;
    return IsFile(system) ? system : std::string();
}

std::string SettingReader::ReadSetting(const std::string& key)
{
    std::string path = FindConfigurationFile();
    if (path.empty()) {
        return std::string();
    }
    // The file can vanish or be unreadable after the search; that reads as an absent setting.
    std::ifstream in(path);
    return in ? FindValue(in, key) : std::string();
}

} // namespace Kit
