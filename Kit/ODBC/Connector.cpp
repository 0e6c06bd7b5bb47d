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
  const bool named = dsn != nullptr && !dsn->empty();
  const bool hasDriver = settings.Find("DRIVER") != nullptr;
  if (!named && hasDriver) return;  // a DSN-less connection: the string is everything
  const std::string section = named ? *dsn : "DEFAULT";
  const std::vector<ConnectionString::Entry> entry = ReadDataSourceEntry(section);
  // Without DRIVER the entry is where the settings come from: a named data source that no file
  // holds would otherwise fail later for a setting it never had the chance to give.
  if (entry.empty() && named && !hasDriver) {
    throw ErrorException(DIAG_DATA_SOURCE_NOT_FOUND, ErrorException::KIT_COMPONENT, WString("DataSourceNotFound"),
                         {WString(section)});
  }
  for (const auto& [key, value] : entry) {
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
