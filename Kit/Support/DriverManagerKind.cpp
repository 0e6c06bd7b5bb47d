#include "DriverManagerKind.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace Kit {
namespace {

DriverManagerKind KindOfLibrary(void* handle)
{
    if (dlsym(handle, "iodbc_version") != nullptr) {
        return DriverManagerKind::IODBC;
    }
    if (dlsym(handle, "uodbc_open_stats") != nullptr) {
        return DriverManagerKind::UNIX_ODBC;
    }
    return DriverManagerKind::UNKNOWN;
}

int CollectLibraryName(dl_phdr_info* info, std::size_t, void* names)
{
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
        static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
    }
    return 0;
}

// A library loaded with local symbols is invisible to the global look-up: each loaded library
// is asked on its own. The names are taken first: a library is not opened while the loader's
// list is being walked.
DriverManagerKind KindOfLocalLibrary()
{
    std::vector<std::string> names;
    dl_iterate_phdr(CollectLibraryName, &names);
    for (const std::string& name : names) {
        void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle == nullptr) {
            continue;
        }
        const DriverManagerKind kind = KindOfLibrary(handle);
        dlclose(handle); // NOLOAD only raised the count of a library that stays loaded
        if (kind != DriverManagerKind::UNKNOWN) {
            return kind;
        }
    }
    return DriverManagerKind::UNKNOWN;
}

} // namespace

DriverManagerKind DetectDriverManager()
{
    const DriverManagerKind kind = KindOfLibrary(RTLD_DEFAULT);
    return kind != DriverManagerKind::UNKNOWN ? kind : KindOfLocalLibrary();
}

} // namespace Kit
