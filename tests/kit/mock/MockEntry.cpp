// The mock driver's factory, called by the kit once per process.

#include "DSIDriverFactory.h"
#include "MockDriver.h"
#include "SettingReader.h"

#include <unistd.h>

namespace Kit {

IDriver* DSIDriverFactory(uint64_t& instanceId)
{
    instanceId = static_cast<uint64_t>(getpid());
    SettingReader::SetConfigurationIniFile("kitmock.ini");
    SettingReader::SetUnixConfigEnvVariable("KITMOCKINI");
    return new KitMock::MockDriver();
}

} // namespace Kit
