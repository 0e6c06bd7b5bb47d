#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Kestova {

// One node of a parsed odbc.ini: the list head, a section or a key with its value. Nodes
// follow the file's order; a key belongs to the nearest section before it.
class IniData {
public:
    enum Kind : int32_t { HEAD = 0, SECTION = 1, KEY = 2 };

    explicit IniData(Kind kind, std::string name = std::string(), std::string value = std::string());
    ~IniData();
    IniData(const IniData&) = delete;
    IniData& operator=(const IniData&) = delete;

    // Turns one logical line of the file into a node appended after this one (the list's last
    // node); returns the new last node, or this one when the line adds nothing.
    IniData* ProcessLine(const std::string& line);

    // Whether a key's value is a password, which the driver never logs.
    static bool IsSecretKey(const std::string& key);

    bool HasNodes() const { return m_next != nullptr; }
    void Clear();

    // On the list head: appends the sections of another list whose names (compared without
    // case) this list does not hold yet, each with its keys; keys before the other list's first
    // section are dropped.
    void AppendNewSections(const IniData& other);

    // On the list head: answers like SQLGetPrivateProfileString. Without a section, the section
    // names; with a section but no key, its keys (each name followed by a NUL, one more NUL at
    // the end); with both, the key's value or else the default. Returns the bytes placed in the
    // buffer (the final NUL of a list not counted), or -1 for a missing or one-byte buffer or a
    // key look-up without a default.
    int Search(const char* section, const char* key, const char* defaultValue, char* buffer, int length) const;

private:
    IniData* Append(Kind kind, std::string name, std::string value);
    const IniData* FindSection(const char* section) const;
    int ListSections(char* buffer, int length) const;
    static int ListKeys(const IniData* section, char* buffer, int length);
    static int FindValue(const IniData* section, const char* sectionName, const char* key,
                         const char* defaultValue, char* buffer, int length);

    Kind m_kind;
    std::string m_name;
    std::string m_value;
    std::unique_ptr<IniData> m_next;
};

} // namespace Kestova
