/*
 * Answers profile string requests from odbc.ini files through a cached, parsed list. A request
 * takes the lock, then either searches the list or clears it, picks the files, parses them in
 * order of precedence and searches the result. Environment variables and the chosen source of the
 * home folder decide the candidate files. The exported C function at the end holds one reader for
 * the process, so the cached list carries over from call to call.
 */
#include "OdbcIniReader.h"

#include "DriverManagerKind.h"
#include "KDriver.h"
#include "NeverDestroyed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace Kestova {
namespace {

const std::size_t MAX_PATH_BYTES = 2048;
const std::size_t MAX_LINE_LENGTH = 2047;
const char* const ODBC_INI = "odbc.ini";

// Passing a null pointer to a %s format is undefined, so the trace shows the word "null" instead.
const char* OrNull(const char* text)
{
    return text == nullptr ? "null" : text;
}

bool IsReadable(const std::string& path, std::string& lastTried)
{
    // The limit counts the terminating null, so a path may have up to 2047 bytes. A longer one is
    // logged here and leaves lastTried as it was.
    if (path.size() + 1 > MAX_PATH_BYTES) {
        LogToDriver(Kit::LOG_ERROR, "KDriver", "GetOdbcIniFile", "Error: ini file name too long: %s", path.c_str());
        return false;
    }
    lastTried = path;
    return access(path.c_str(), R_OK) == 0;
}

std::string PasswordDatabaseHome()
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> text(16384);
    if (getpwuid_r(getuid(), &entry, text.data(), text.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return std::string();
    }
    // The entry's strings lie in the local text buffer; returning std::string copies the folder
    // before that buffer goes away.
    return found->pw_dir;
}

// A password line is traced without its value.
std::string Traced(const std::string& line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    const std::size_t equals = line.find('=');
    if (start == std::string::npos || equals == std::string::npos || equals < start) {
        return line;
    }
    std::string key = line.substr(start, equals - start);
    // Cuts the blanks between key and equals sign, so "Key = x" is tested as "Key". For a line
    // such as "=x" the key is empty, and npos + 1 wraps to 0, which erases nothing.
    key.erase(key.find_last_not_of(" \t") + 1);
    return IniData::IsSecretKey(key) ? line.substr(0, equals + 1) + "********" : line;
}

} // namespace

int OdbcIniReader::Read(const char* section, const char* key, const char* defaultValue, char* buffer, int length,
                        const char* fileName, std::time_t now)
{
    // Held to the end of the call, because a search must not run while another thread clears or
    // refills the list.
    std::lock_guard<std::mutex> lock(m_mutex);
    LogToDriver(Kit::LOG_DEBUG, "KDriver", "SQLGetPrivateProfileString", "Get [%s]:%s in %s with default: <%s>",
                OrNull(section), OrNull(key), OrNull(fileName), OrNull(defaultValue));
    if (m_cache.HasNodes()) {
        // A list read at time 100 still serves at 120 and is read again from 121.
        const bool expired = m_cacheTime + CACHE_SECONDS < now;
        // Only an absolute name can ask for another file. After a merge of several files
        // m_fileName is empty, so an absolute name then forces a new read.
        const bool otherFile = fileName != nullptr && fileName[0] == '/' && m_fileName != fileName;
        if (!expired && !otherFile) {
            return m_cache.Search(section, key, defaultValue, buffer, length);
        }
        LogToDriver(Kit::LOG_DEBUG, "KDriver", "SQLGetPrivateProfileString", "Re-read ini file");
        m_cache.Clear();
    }
    // Forgets the old name first, so that an early return or a merge of several files does not
    // leave it behind.
    m_fileName.clear();
    std::vector<std::string> paths;
    if (fileName != nullptr) {
        if (std::strstr(fileName, "odbc.ini") == nullptr && std::strstr(fileName, "ODBC.INI") == nullptr) {
            LogToDriver(Kit::LOG_ERROR, "KDriver", "SQLGetPrivateProfileString",
                        "Error: file name does not indicate an ODBC INI file");
            return -1;
        }
        if (fileName[0] == '/') {
            paths.emplace_back(fileName);
        }
    }
    // Reached with no path when the name is null or not absolute; the usual search then chooses
    // the files.
    if (paths.empty()) {
        paths = FindOdbcIniFiles();
        if (paths.empty()) {
            return -1;
        }
    }
    // the first file as it is; of each later one, only what the files before do not hold
    ParseIniFile(paths.front(), m_cache);
    for (std::size_t i = 1; i < paths.size(); ++i) {
        // ParseIniFile writes straight into the list it is given, so a later file gets a list of
        // its own and is merged afterwards.
        IniData later(IniData::HEAD);
        ParseIniFile(paths[i], later);
        m_cache.AppendNewSections(later);
    }
    m_cacheTime = now;
    if (paths.size() == 1) {
        m_fileName = paths.front().substr(0, MAX_PATH_BYTES - 1);
    }
    return m_cache.Search(section, key, defaultValue, buffer, length);
}

std::vector<std::string> OdbcIniReader::FindOdbcIniFiles() const
{
    const char* search = std::getenv("ODBCSEARCH");
    if (search != nullptr) {
        LogToDriver(Kit::LOG_DEBUG, "KDriver", "GetOdbcIniFile", "ODBCSEARCH is defined: %s", search);
    }
    std::vector<std::string> candidates;
    // The comparison is exact: with any value other than the two known ones, both the user's and
    // the system's files are candidates.
    if (search == nullptr || std::strcmp(search, "ODBC_SYSTEM_DSN") != 0) {
        std::string user = UserFile();
        if (!user.empty()) {
            candidates.push_back(std::move(user));
        }
    }
    if (search == nullptr || std::strcmp(search, "ODBC_USER_DSN") != 0) {
        AddSystemFiles(candidates);
    }
    std::vector<std::string> found;
    std::string lastTried;
    // Keeps the candidates' order, the user's file first, which decides whose section wins in
    // Read.
    for (const std::string& path : candidates) {
        if (IsReadable(path, lastTried)) {
            found.push_back(path);
        }
    }
    if (found.empty()) {
        if (!lastTried.empty()) {
            LogToDriver(Kit::LOG_ERROR, "KDriver", "GetOdbcIniFile", "Error accessing the ini file %s",
                        lastTried.c_str());
        }
        LogToDriver(Kit::LOG_DEBUG, "KDriver", "GetOdbcIniFile", "Error finding or accessing the ODBC INI file");
    }
    return found;
}

std::string OdbcIniReader::UserFile() const
{
    // A variable that is set but empty yields an empty path, which the caller drops; the home
    // folder is not tried in that case.
    if (const char* odbcIni = std::getenv("ODBCINI")) {
        LogToDriver(Kit::LOG_DEBUG, "KDriver", "GetOdbcIniFile", "%s is defined: locating ini file at %s", "ODBCINI",
                    odbcIni);
        return odbcIni;
    }
    const std::string home = HomeFolder();
    if (home.empty()) {
        return home;
    }
    LogToDriver(Kit::LOG_DEBUG, "KDriver", "GetOdbcIniFile", "Trying to locate ini file at %s/%s.", home.c_str(),
                ".odbc.ini");
    return home + "/.odbc.ini";
}

std::string OdbcIniReader::HomeFolder() const
{
    // HOME counts as soon as it is set, even to an empty string, and then the password database is
    // not asked.
    if (m_home == UserHome::ENVIRONMENT) {
        if (const char* home = std::getenv("HOME")) {
            return home;
        }
    }
    return PasswordDatabaseHome();
}

void OdbcIniReader::AddSystemFiles(std::vector<std::string>& files)
{
    // The first variable that is set excludes the rest. ODBCSYSINI names a folder and gets the
    // file name appended, while SYSODBCINI is taken as a full path.
    if (const char* sysIni = std::getenv("ODBCSYSINI")) {
        LogToDriver(Kit::LOG_DEBUG, "KDriver", "GetOdbcIniFile",
                    "ODBCSYSINI is defined: trying to locate ini file at %s/%s", sysIni, ODBC_INI);
        files.push_back(std::string(sysIni) + "/" + ODBC_INI);
    } else if (const char* sysFile = std::getenv("SYSODBCINI")) {
        LogToDriver(Kit::LOG_DEBUG, "KDriver", "GetOdbcIniFile", "%s is defined: locating ini file at %s",
                    "SYSODBCINI", sysFile);
        files.emplace_back(sysFile);
    } else {
        for (const char* folder : {"/etc/", "/Library/ODBC/"}) {
            LogToDriver(Kit::LOG_DEBUG, "KDriver", "GetOdbcIniFile", "Trying to locate ini file at %s%s.", folder,
                        ODBC_INI);
            files.push_back(std::string(folder) + ODBC_INI);
        }
    }
}

void OdbcIniReader::ParseIniFile(const std::string& path, IniData& list)
{
    LogToDriver(Kit::LOG_DEBUG, "KDriver", "ParseIniFile", "Parsing DSN file: %s", path.c_str());
    // The "e" in the mode sets close-on-exec, so a program started by this process does not
    // inherit the open file.
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        LogToDriver(Kit::LOG_ERROR, "KDriver", "ParseIniFile", "Cannot open file [%s] for reading", path.c_str());
        return;
    }
    // ProcessLine returns the node from which the next line goes on, so the result has to be
    // carried from line to line.
    IniData* last = &list;
    std::string line;
    int number = 0;
    auto endLine = [&]() {
        // Counts empty lines too, though they are not passed on; lines joined by a backslash count
        // as one.
        ++number;
        if (!line.empty()) {
            LogToDriver(Kit::LOG_TRACE, "KDriver", "ParseIniFile", "line %d(len=%d): %s", number,
                        static_cast<int>(line.size()), Traced(line).c_str());
            last = last->ProcessLine(line);
        }
        line.clear();
    };
    char chunk[MAX_LINE_LENGTH];
    std::size_t count;
    // A line may span two chunks: its text gathers in line, which outlives the chunk.
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        for (std::size_t i = 0; i < count; ++i) {
            const char c = chunk[i];
            // Dropping carriage returns lets a backslash before CR LF still be the last character,
            // so the line is continued there too.
            if (c == '\r') {
                continue;
            }
            if (c != '\n') {
                // Characters past the limit are read and dropped: a line of 3000 keeps its first
                // 2047. The limit applies to a joined line as a whole.
                if (line.size() < MAX_LINE_LENGTH) {
                    line += c;
                }
            } else if (!line.empty() && line.back() == '\\') {
                // Removes the backslash and leaves the line open, so "ab\" followed by "cd"
                // becomes "abcd".
                line.pop_back();
            } else {
                endLine();
            }
        }
    }
    // The last line may lack a newline, or end in a continuation with nothing after it; it is
    // still processed.
    if (!line.empty()) {
        endLine();
    }
    std::fclose(file);
}

} // namespace Kestova

// Exported for the kit, which reads data source entries through a function of this name and
// finds this one when it can use no installer library of the driver manager in the process.
extern "C" __attribute__((visibility("default"))) int SQLGetPrivateProfileString(const char* section, const char* key,
                                                                               const char* defaultValue, char* buffer,
                                                                               int bufferLength, const char* fileName)
{
    // read the user's file from where the driver manager in the process reads it
    static Kit::NeverDestroyed<Kestova::OdbcIniReader> reader(
        Kit::DetectDriverManager() == Kit::DriverManagerKind::UNIX_ODBC
            ? Kestova::OdbcIniReader::UserHome::PASSWORD_DATABASE
            : Kestova::OdbcIniReader::UserHome::ENVIRONMENT);
    try {
        return reader->Read(section, key, defaultValue, buffer, bufferLength, fileName, std::time(nullptr));
    } catch (...) {
        // nothing may escape into the C caller; running out of memory reads as a failure
        return -1;
    }
}
