// The mock driver's SQLGetPrivateProfileString. The real driver reads odbc.ini itself; the
// mock hands the question to unixODBC's installer library, which reads the same files.

#include <dlfcn.h>

namespace {

using ProfileReader = int (*)(const char*, const char*, const char*, char*, int, const char*);

ProfileReader InstallerReader()
{
    void* library = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL);
    return library == nullptr ? nullptr
                              : reinterpret_cast<ProfileReader>(dlsym(library, "SQLGetPrivateProfileString"));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int SQLGetPrivateProfileString(const char* section, const char* key,
                                                                               const char* defaultValue, char* buffer,
                                                                               int bufferLength, const char* fileName)
{
    static const ProfileReader reader = InstallerReader();
    return reader == nullptr ? -1 : reader(section, key, defaultValue, buffer, bufferLength, fileName);
}
