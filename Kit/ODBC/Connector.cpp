#include "Connector.h"

#include "DataSourceEntry.h"
#include "OdbcError.h"

namespace Kit {
namespace {

DSIConnSettingRequestMap ToRequestMap(const ConnectionString& settings) {
  DSIConnSettingRequestMap map;
  for (const auto& [key, value] : settings.Entries()) map.emplace(WString(key), Variant(WString(value)));
  return map;
}

const ConnectionSetting* FirstRequired(const DSIConnSettingResponseMap& missing, WString& key) {
  for (const auto& [name, setting] : missing) {
    if (setting->IsRequired()) {
      key = name;
      return setting.get();
    }
  }
  return nullptr;
}

PromptType ToPromptType(SQLUSMALLINT completion) {
  switch (completion) {
    case SQL_DRIVER_PROMPT:
      return PROMPT_ALWAYS;
    case SQL_DRIVER_COMPLETE_REQUIRED:
      return PROMPT_COMPLETE_REQUIRED;
    default:
      return PROMPT_COMPLETE;
  }
}

}  // namespace

void RemoveDriverManagerKeys(ConnectionString& settings) {
  settings.Remove("FILEDSN");
  settings.Remove("SAVEFILE");
}

void MergeDataSource(ConnectionString& settings) {
  const std::string* dsn = settings.Find("DSN");
  std::string section;
  if (dsn != nullptr && !dsn->empty()) {
    section = *dsn;
  } else if (settings.Find("DRIVER") == nullptr) {
    section = "DEFAULT";
  } else {
    return;  // a DSN-less connection: the string is everything
  }
  for (const auto& [key, value] : ReadDataSourceEntry(section)) {
    // the entry's Driver names the library the driver manager already loaded
    if (!EqualsNoCase(key, "Driver")) settings.Add(key, value);
  }
}

void Connect(ConnHandle& conn, const ConnectionString& settings, void* window, SQLUSMALLINT completion) {
  IConnection& connection = conn.Connection();
  DSIConnSettingRequestMap request = ToRequestMap(settings);
  DSIConnSettingResponseMap missing;
  connection.UpdateConnectionSettings(request, missing);
  WString missingKey;
  if (FirstRequired(missing, missingKey) != nullptr && completion != SQL_DRIVER_NOPROMPT &&
      connection.PromptDialog(missing, request, window, ToPromptType(completion))) {
    missing.clear();
    connection.UpdateConnectionSettings(request, missing);
  }
  if (FirstRequired(missing, missingKey) != nullptr) {
    throw ErrorException(DIAG_INVALID_AUTH_SPEC, ErrorException::KIT_COMPONENT, WString("DSIReqSettingNotFound"),
                         {missingKey});
  }
  connection.Connect(request);
  conn.state = ConnState::Connected;
}

}  // namespace Kit
