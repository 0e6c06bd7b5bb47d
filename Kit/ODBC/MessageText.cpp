/*
 * Puts the vendor and component prefix before diagnostic texts. Both public functions ask the
 * started driver for its message source and pass it to Prefix; without one, the vendor stays empty
 * and a text starts with "[][ODBC] " or "[][ODBC Driver] ".
 */
#include "MessageText.h"

#include "DSIDriverSingleton.h"
#include "DSIMessageSource.h"
#include "IDriver.h"

namespace Kit {
namespace {

DSIMessageSource* MessageSource() {
  IDriver* driver = DSIDriverSingleton::GetStartedDriver();
  return driver == nullptr ? nullptr : driver->GetMessageSource();
}

// The kit's own messages and literal texts read "[vendor][ODBC]"; messages of the driver's
// own components "[vendor][ODBC Driver]".
std::string Prefix(const DSIMessageSource* source, int32_t componentId) {
  const std::string vendor = source == nullptr ? std::string() : source->GetVendorName().GetAsUTF8();
  const bool isDriverComponent = componentId != 0 && componentId != ErrorException::KIT_COMPONENT;
  return "[" + vendor + "][" + (isDriverComponent ? "ODBC Driver" : "ODBC") + "] ";
}

}  // namespace

std::string MessageText(const ErrorException& error) {
  const DSIMessageSource* source = MessageSource();
  // Without a message source there is nothing to look the message up in, so the exception's own
  // what() text serves.
  const std::string text = source == nullptr ? std::string(error.what()) : source->LoadMessage(error).GetAsUTF8();
  return Prefix(source, error.GetComponentId()) + text;
}

std::string KitMessageText(const std::string& text) { return Prefix(MessageSource(), 0) + text; }

}  // namespace Kit
