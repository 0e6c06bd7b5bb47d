/*
 * Asks the dynamic loader which file holds this very function and cuts that path at its last
 * slash.
 */
#include "LibraryLocation.h"

#include <dlfcn.h>

namespace Kit {

std::string GetLibraryFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&GetLibraryFolder), &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    std::string path(info.dli_fname);
    size_t slash = path.rfind('/');
    // A bare file name yields the current folder.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace Kit
