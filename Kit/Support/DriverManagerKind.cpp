#include "DriverManagerKind.h"

#include <dlfcn.h>

namespace Kit {
namespace {

// Whether the library is loaded already, in any scope, and exports the symbol.
bool IsLoaded(const char* library, const char* symbol)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    const bool found = dlsym(handle, symbol) != nullptr;
    dlclose(handle); // NOLOAD only raised the count of a library that stays loaded
    return found;
}

} // namespace

DriverManagerKind DetectDriverManager()
{
    if (dlsym(RTLD_DEFAULT, "iodbc_version") != nullptr) {
        return DriverManagerKind::IODBC;
    }
    if (dlsym(RTLD_DEFAULT, "uodbc_open_stats") != nullptr) {
        return DriverManagerKind::UNIX_ODBC;
    }
    const bool iodbc = IsLoaded("libiodbc.so.2", "iodbc_version");
    const bool unixOdbc = IsLoaded("libodbc.so.2", "uodbc_open_stats");
    if (iodbc == unixOdbc) {
        return DriverManagerKind::UNKNOWN;
    }
    return iodbc ? DriverManagerKind::IODBC : DriverManagerKind::UNIX_ODBC;
}

} // namespace Kit
