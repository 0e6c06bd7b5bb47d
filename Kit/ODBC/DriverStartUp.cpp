/*
 * Hands out environments made by the driver singleton. Threads that arrive together wait until the
 * wide unit is chosen, and a choice that throws is tried again on the next call.
 */
#include "DriverStartUp.h"

#include <mutex>

#include "DSIDriverSingleton.h"
#include "IDriver.h"
#include "SettingReader.h"
#include "WideUnitChoice.h"

namespace Kit {

std::unique_ptr<IEnvironment> CreateEnvironment() {
  IDriver* driver = DSIDriverSingleton::GetDSIDriver();
  static std::once_flag wideUnitChosen;
  std::call_once(wideUnitChosen, [] {
    WideUnitChoice::OfProcess().Choose(SettingReader::ReadSetting("DriverManagerEncoding"), DetectWideUnit());
  });
  return std::unique_ptr<IEnvironment>(driver->CreateEnvironment());
}

}  // namespace Kit
