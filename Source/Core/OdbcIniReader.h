#pragma once

#include "IniData.h"

#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace Kestova {

// The driver's own reader of odbc.ini, behind its SQLGetPrivateProfileString: finds the files,
// parses them and answers from the parsed list, which it keeps for 20 seconds.
//
// Which files are read:
//   1. an absolute file name containing "odbc.ini" or "ODBC.INI": that file alone;
//   2. otherwise, as the driver managers do, the user's file and then the system's, each when
//      readable: the user's is $ODBCINI, else .odbc.ini in the home folder; the system's is
//      odbc.ini in $ODBCSYSINI (unixODBC's variable), else the file $SYSODBCINI (iODBC's), else
//      /etc/odbc.ini and /Library/ODBC/odbc.ini. $ODBCSEARCH narrows this: "ODBC_USER_DSN" to
//      the user's file, "ODBC_SYSTEM_DSN" to the system's.
// A section is answered from the first file that holds it, so an empty or unrelated file never
// hides another; a listing of sections names each section once.
class OdbcIniReader {
public:
    static const int CACHE_SECONDS = 20;

    // Where the home folder comes from: unixODBC takes it from the password database; iODBC
    // from $HOME, and from the password database only when HOME is unset.
    enum class UserHome { PASSWORD_DATABASE, ENVIRONMENT };

    explicit OdbcIniReader(UserHome home = UserHome::ENVIRONMENT) : m_home(home) {}

    // SQLGetPrivateProfileString at the time now: see IniData::Search for the answer; -1 also
    // for a file name that is not an odbc.ini name and when no odbc.ini can be read.
    int Read(const char* section, const char* key, const char* defaultValue, char* buffer, int length,
             const char* fileName, std::time_t now);

private:
    std::vector<std::string> FindOdbcIniFiles() const;
    std::string UserFile() const;
    std::string HomeFolder() const;
    static void AddSystemFiles(std::vector<std::string>& files);
    static void ParseIniFile(const std::string& path, IniData& list);

    const UserHome m_home;
    std::mutex m_mutex;
    IniData m_cache{IniData::HEAD};
    std::time_t m_cacheTime = 0;
    std::string m_fileName;  // the one file the cache holds, when it holds one
};

} // namespace Kestova
