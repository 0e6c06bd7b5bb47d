#include "DataSourceEntry.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "DriverManagerKind.h"

namespace Kit {
namespace {

using ProfileReader = int (*)(const char* section, const char* key, const char* defaultValue, char* buffer,
                              int bufferLength, const char* fileName);

constexpr int kMaxValue = 1 << 20;

// The driver manager's installer library reads its configuration files as the driver manager
// does (which files, and in what order). Loaded locally, so that none of its symbols can
// stand in for another library's, and never unloaded: the reader is kept for the process.
ProfileReader InstallerReader() {
  const char* library = nullptr;
  switch (DetectDriverManager()) {
    case DriverManagerKind::UNIX_ODBC:
      library = "libodbcinst.so.2";
      break;
    case DriverManagerKind::IODBC:
      library = "libiodbcinst.so.2";
      break;
    case DriverManagerKind::UNKNOWN:
      return nullptr;
  }
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  return handle == nullptr ? nullptr : reinterpret_cast<ProfileReader>(dlsym(handle, "SQLGetPrivateProfileString"));
}

ProfileReader OwnReader() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ReadDataSourceEntry), &info) == 0 || info.dli_fname == nullptr) {
    return nullptr;
  }
  void* self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  if (self == nullptr) return nullptr;
  auto reader = reinterpret_cast<ProfileReader>(dlsym(self, "SQLGetPrivateProfileString"));
  dlclose(self);  // NOLOAD only raised the count of a library that stays loaded
  return reader;
}

ProfileReader FindReader() {
  if (ProfileReader reader = InstallerReader()) return reader;
  if (auto reader = reinterpret_cast<ProfileReader>(dlsym(RTLD_DEFAULT, "SQLGetPrivateProfileString"))) {
    return reader;
  }
  return OwnReader();
}

// Asks with a growing buffer until the answer is shorter than the buffer (not cut).
std::string Ask(ProfileReader reader, const std::string& section, const char* key) {
  for (int size = 4096; size <= kMaxValue; size *= 4) {
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const int n = reader(section.c_str(), key, "", buffer.data(), size, "odbc.ini");
    if (n < 0) return {};
    if (n < size - 2) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
  }
  return {};
}

}  // namespace

std::vector<ConnectionString::Entry> ReadDataSourceEntry(const std::string& dsn) {
  std::vector<ConnectionString::Entry> entries;
  // the driver manager in the process does not change: one look-up serves every connect
  static const ProfileReader reader = FindReader();
  if (reader == nullptr || dsn.empty()) return entries;
  // one entry at a time: an installer library need not be safe to call from several threads
  static std::mutex reading;
  std::lock_guard<std::mutex> lock(reading);
  const std::string keys = Ask(reader, dsn, nullptr);
  for (std::size_t pos = 0; pos < keys.size();) {
    const std::string key(keys.c_str() + pos);
    pos += key.size() + 1;
    if (!key.empty()) entries.emplace_back(key, Ask(reader, dsn, key.c_str()));
  }
  return entries;
}

}  // namespace Kit
