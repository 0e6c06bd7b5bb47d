#pragma once

#include "IniData.h"

#include <ctime>
#include <mutex>
#include <string>

namespace Kestova {

// The driver's own reader of odbc.ini, behind its SQLGetPrivateProfileString: finds the file,
// parses it and answers from the parsed list, which it keeps for 20 seconds.
//
// Where the file is found (the first step that applies decides):
//   1. an absolute file name containing "odbc.ini" or "ODBC.INI": that file;
//   2. $ODBCINI: the file it names, which must be readable;
//   3. $ODBCSYSINI: "odbc.ini" in that folder, which must be readable;
//   4. otherwise $HOME/.odbc.ini, then /etc/odbc.ini, then /Library/ODBC/odbc.ini, the first
//      readable one. $ODBCSEARCH narrows this: "ODBC_USER_DSN" to the home file only,
//      "ODBC_SYSTEM_DSN" to the system files only.
class OdbcIniReader {
public:
    static const int CACHE_SECONDS = 20;

    // SQLGetPrivateProfileString at the time now: see IniData::Search for the answer; -1 also
    // for a file name that is not an odbc.ini name and for an odbc.ini that cannot be found.
    int Read(const char* section, const char* key, const char* defaultValue, char* buffer, int length,
             const char* fileName, std::time_t now);

private:
    bool FindOdbcIniFile(std::string& path) const;
    void ParseIniFile(const std::string& path);

    std::mutex m_mutex;
    IniData m_cache{IniData::HEAD};
    std::time_t m_cacheTime = 0;
    std::string m_fileName;
};

} // namespace Kestova
