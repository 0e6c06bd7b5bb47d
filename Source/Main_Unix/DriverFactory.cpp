// The driver's entry: the kit calls this once per process, at the first environment allocation.

#include "DSIDriverFactory.h"
#include "KDriver.h"
#include "SettingReader.h"

#include <unistd.h>

namespace Kit {

IDriver* DSIDriverFactory(uint64_t& instanceId)
{
    instanceId = static_cast<uint64_t>(getpid());
    // before the driver exists: its constructor already reads a setting
    SettingReader::SetConfigurationIniFile("kestova.ini");
    SettingReader::SetUnixConfigEnvVariable("KESTOVAINI");
    return new Kestova::KDriver();
}

} // namespace Kit
