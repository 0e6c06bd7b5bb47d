/*
 * Gives each test a private directory under /tmp and ways to fill and inspect it. A TempFolder
 * creates its directory on construction and deletes it with everything inside on destruction, so
 * paths it handed out are only useful while it lives.
 */
#ifndef KESTOVA_TESTS_COPYLOCALFILES_H
#define KESTOVA_TESTS_COPYLOCALFILES_H

// A temporary folder with small helpers for the COPY LOCAL tests.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace copylocaltest
{
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/kestova-copylocal-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made != NULL ? made : "";
    }
    ~TempFolder()
    {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path(const std::string& name) const { return m_path + "/" + name; }

    std::string write(const std::string& name, const std::string& content) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out << content;
        return path(name);
    }

private:
    std::string m_path;
};

inline bool Exists(const std::string& path)
{
    // lstat doesn't follow links, so a dangling symbolic link still counts as existing.
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

inline std::string Content(const std::string& path)
{
    // A file that can't be opened yields an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace copylocaltest

#endif
