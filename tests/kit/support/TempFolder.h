/*
 * Gives tests a private folder on disk and environment variables that change for one scope. Each
 * class acts in its constructor and undoes that in its destructor, so neither may be copied, or
 * the undoing would run twice. Declare a ScopedEnv after the folder it points to, and the variable
 * is restored before the folder goes.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kit_test_XXXXXX").string();
        // mkdtemp replaces the X's in this buffer, so afterwards pattern holds the real path.
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }

    std::string Write(const std::string& name, const std::string& content) const
    {
        std::string path = m_path + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the path is returned.
        std::ofstream(path) << content;
        return path;
    }

private:
    std::string m_path;
};

// Sets an environment variable for a scope and restores its former state.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        // Kept apart from the value because an unset variable and an empty one must be restored
        // differently.
        m_hadValue = (old != nullptr);
        m_oldValue = old ? old : "";
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv()
    {
        if (m_hadValue) {
            setenv(m_name.c_str(), m_oldValue.c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_oldValue;
    bool m_hadValue;
};
