#include "IniData.h"

#include "KDriver.h"

#include <cctype>
#include <cstring>
#include <strings.h>

namespace Kestova {
namespace {

const std::size_t MAX_NAME_LENGTH = 1000;

const char* OrNull(const char* text)
{
    return text == nullptr ? "null" : text;
}

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string TrimEnd(std::string text)
{
    while (!text.empty() && IsBlank(text.back())) {
        text.pop_back();
    }
    return text;
}

std::string Limit(std::string text)
{
    if (text.size() > MAX_NAME_LENGTH) {
        text.resize(MAX_NAME_LENGTH);
    }
    return text;
}

// Adds name and its NUL at buffer[count] when they and the list's final NUL fit.
bool AddToList(const std::string& name, char* buffer, int length, int& count)
{
    const std::size_t needed = static_cast<std::size_t>(count) + name.size() + 2;
    if (needed > static_cast<std::size_t>(length)) {
        return false;
    }
    std::memcpy(buffer + count, name.c_str(), name.size() + 1);
    count += static_cast<int>(name.size()) + 1;
    return true;
}

// Copies as much of text as fits with its NUL; returns the bytes copied.
int CopyCut(const char* text, char* buffer, int length)
{
    std::size_t size = std::strlen(text);
    if (size > static_cast<std::size_t>(length) - 1) {
        size = static_cast<std::size_t>(length) - 1;
    }
    std::memcpy(buffer, text, size);
    buffer[size] = '\0';
    return static_cast<int>(size);
}

const char* Shown(const std::string& key, const char* value)
{
    return IniData::IsSecretKey(key) ? "********" : value;
}

int EndList(char* buffer, int count)
{
    buffer[count] = '\0';
    LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "Search completed with return value: %d", count);
    return count;
}

} // namespace

IniData::IniData(Kind kind, std::string name, std::string value)
    : m_kind(kind), m_name(std::move(name)), m_value(std::move(value))
{
}

bool IniData::IsSecretKey(const std::string& key)
{
    return strcasecmp(key.c_str(), "pwd") == 0 || strcasecmp(key.c_str(), "password") == 0;
}

IniData::~IniData()
{
    Clear();
}

// Unlinks node by node: a long file must not recurse once per line.
void IniData::Clear()
{
    std::unique_ptr<IniData> node = std::move(m_next);
    while (node) {
        node = std::move(node->m_next);
    }
}

IniData* IniData::Append(Kind kind, std::string name, std::string value)
{
    m_next = std::make_unique<IniData>(kind, Limit(std::move(name)), Limit(std::move(value)));
    return m_next.get();
}

void IniData::AppendNewSections(const IniData& other)
{
    IniData* last = this;
    while (last->m_next) {
        last = last->m_next.get();
    }
    bool copying = false;
    for (const IniData* node = other.m_next.get(); node != nullptr; node = node->m_next.get()) {
        if (node->m_kind == SECTION) {
            copying = FindSection(node->m_name.c_str()) == nullptr;
        }
        if (copying) {
            last = last->Append(node->m_kind, node->m_name, node->m_value);
        }
    }
}

IniData* IniData::ProcessLine(const std::string& line)
{
    if (!line.empty() && line[0] == '[') {
        const std::size_t close = line.find(']', 1);
        std::string name = TrimEnd(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        if (close == std::string::npos) {
            name += '#';
            LogToDriver(Kit::LOG_WARNING, "IniData", "ProcessLine", "Error: no matching right braket found.");
        }
        LogToDriver(Kit::LOG_DEBUG, "IniData", "ProcessLine", "Section: [%s]", name.c_str());
        return Append(SECTION, std::move(name), std::string());
    }
    std::size_t start = 0;
    while (start < line.size() && IsBlank(line[start])) {
        ++start;
    }
    if (start == line.size() || line[start] == '#' || line[start] == ';') {
        return this;
    }
    const std::size_t equals = line.find('=', start);
    if (equals == std::string::npos) {
        LogToDriver(Kit::LOG_WARNING, "IniData", "ProcessLine", "Error: missing = char for key %s.",
                    line.c_str() + start);
        return this;
    }
    std::string key = TrimEnd(line.substr(start, equals - start));
    if (key.empty()) {
        return this;
    }
    std::size_t valueStart = equals + 1;
    while (valueStart < line.size() && IsBlank(line[valueStart])) {
        ++valueStart;
    }
    const std::size_t hash = line.find('#', valueStart);
    std::string value = TrimEnd(line.substr(valueStart, hash == std::string::npos ? std::string::npos : hash - valueStart));
    LogToDriver(Kit::LOG_DEBUG, "IniData", "ProcessLine", "KeyValue: %s=%s", key.c_str(),
                Shown(key, value.c_str()));
    return Append(KEY, std::move(key), std::move(value));
}

int IniData::Search(const char* section, const char* key, const char* defaultValue, char* buffer, int length) const
{
    LogToDriver(Kit::LOG_TRACE, "IniData", "Search", "Search for [%s]:%s, default <%s>", OrNull(section),
                OrNull(key), OrNull(defaultValue));
    if (buffer == nullptr || length <= 1) {
        LogToDriver(Kit::LOG_ERROR, "IniData", "Search", "Buffer is NULL or too small.");
        return -1;
    }
    if (section != nullptr && key != nullptr && defaultValue == nullptr) {
        LogToDriver(Kit::LOG_ERROR, "IniData", "Search", "Default value cannot be NULL.");
        return -1;
    }
    if (section == nullptr) {
        return ListSections(buffer, length);
    }
    const IniData* found = FindSection(section);
    if (key == nullptr) {
        return ListKeys(found, buffer, length);
    }
    return FindValue(found, section, key, defaultValue, buffer, length);
}

const IniData* IniData::FindSection(const char* section) const
{
    for (const IniData* node = m_next.get(); node != nullptr; node = node->m_next.get()) {
        if (node->m_kind == SECTION && strcasecmp(node->m_name.c_str(), section) == 0) {
            return node;
        }
    }
    return nullptr;
}

int IniData::ListSections(char* buffer, int length) const
{
    int count = 0;
    for (const IniData* node = m_next.get(); node != nullptr; node = node->m_next.get()) {
        if (node->m_kind != SECTION) {
            continue;
        }
        if (!AddToList(node->m_name, buffer, length, count)) {
            LogToDriver(Kit::LOG_WARNING, "IniData", "Process", "Warning: buffer not enough for all sections");
            break;
        }
        LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "Section added: [%s]", node->m_name.c_str());
    }
    return EndList(buffer, count);
}

int IniData::ListKeys(const IniData* section, char* buffer, int length)
{
    int count = 0;
    const IniData* node = section == nullptr ? nullptr : section->m_next.get();
    for (; node != nullptr && node->m_kind == KEY; node = node->m_next.get()) {
        if (!AddToList(node->m_name, buffer, length, count)) {
            LogToDriver(Kit::LOG_WARNING, "IniData", "Search", "Warning: buffer not enough for all entries");
            return EndList(buffer, count);
        }
        LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "Entry added: <%s>", node->m_name.c_str());
    }
    if (node != nullptr) {
        LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "All entries reported.");
    }
    return EndList(buffer, count);
}

int IniData::FindValue(const IniData* section, const char* sectionName, const char* key, const char* defaultValue,
                       char* buffer, int length)
{
    if (section != nullptr) {
        LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "Section [%s] found.", sectionName);
        for (const IniData* node = section->m_next.get(); node != nullptr && node->m_kind == KEY;
             node = node->m_next.get()) {
            if (strcasecmp(node->m_name.c_str(), key) != 0) {
                continue;
            }
            const int copied = CopyCut(node->m_value.c_str(), buffer, length);
            if (static_cast<std::size_t>(copied) < node->m_value.size()) {
                LogToDriver(Kit::LOG_WARNING, "IniData", "Process",
                            "Warning: buffer too small for [%s]%s=%s: len is %d but buffer is %d long", sectionName,
                            key, Shown(key, node->m_value.c_str()), static_cast<int>(node->m_value.size()),
                            length);
                LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "Value returned with truncation: <%s>",
                            Shown(key, buffer));
            } else {
                LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "Value returned: <%s>", Shown(key, buffer));
            }
            return copied;
        }
    }
    LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "Property entry not found.");
    const int copied = CopyCut(defaultValue, buffer, length);
    LogToDriver(Kit::LOG_DEBUG, "IniData", "Search", "Default value <%s> used.", buffer);
    return copied;
}

} // namespace Kestova
