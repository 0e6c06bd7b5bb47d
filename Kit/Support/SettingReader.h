#pragma once

#include <string>

namespace Kit {

// Reads the driver-wide settings: the [Driver] section of the configuration file whose name
// the driver gives at start (SetConfigurationIniFile) and whose path an environment variable
// may hold (SetUnixConfigEnvVariable).
//
// Where the file is found:
//   1. the variable is set and not empty: the file it names, or, when it names a folder, the
//      configuration file in that folder; nothing else is searched;
//   2. otherwise the first that exists of: the configuration file in the folder of the driver
//      library, ".<name>" in the home folder ($HOME), and "/etc/<name>".
// The file is read afresh on every look-up, so edits take effect for the next reader.
class SettingReader {
public:
    static void SetConfigurationIniFile(const std::string& fileName);
    static void SetUnixConfigEnvVariable(const std::string& variableName);

    // The value of the key (compared without case) in the [Driver] section, blanks around it
    // removed; "" when the key, the section or the file is absent.
    static std::string ReadSetting(const std::string& key);

    // The configuration file the next look-up reads; "" when none is found.
    static std::string FindConfigurationFile();
};

} // namespace Kit
