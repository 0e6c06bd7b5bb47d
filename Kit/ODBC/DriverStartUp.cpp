#include "DriverStartUp.h"

#include <mutex>

#include "DSIDriverSingleton.h"
#include "IDriver.h"
#include "SettingReader.h"
#include "WideChars.h"

namespace Kit {
namespace {

// "UTF-16" or "UTF-32" force the unit where detection cannot tell (a driver manager
// linked statically into the application); anything else leaves it to detection.
WideUnit ChooseWideUnit() {
  const std::string forced = SettingReader::ReadSetting("DriverManagerEncoding");
  if (forced == "UTF-16" || forced == "utf-16") return WideUnit::Utf16;
  if (forced == "UTF-32" || forced == "utf-32") return WideUnit::Utf32;
  return DetectWideUnit();
}

}  // namespace

std::unique_ptr<IEnvironment> CreateEnvironment() {
  IDriver* driver = DSIDriverSingleton::GetDSIDriver();
  static std::once_flag wideUnitChosen;
  std::call_once(wideUnitChosen, [] { SetWideUnit(ChooseWideUnit()); });
  return std::unique_ptr<IEnvironment>(driver->CreateEnvironment());
}

}  // namespace Kit
