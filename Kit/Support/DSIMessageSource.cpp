/*
 * Keeps message texts by component number and key, and fills in their parameters on request.
 * RegisterMessages finds a file, parses it and stores its texts under each component given; the
 * LoadMessage overloads read that store and build a substitute text when the key is absent. One
 * mutex guards the texts, the list of missing files and the vendor name, so registration and
 * look-up may run on different threads.
 */
#include "DSIMessageSource.h"

#include "LibraryLocation.h"
#include "MessageFileParser.h"
#include "NumberConverter.h"
#include "SettingReader.h"

#include <algorithm>
#include <sys/stat.h>

namespace Kit {
namespace {

bool FileExists(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts; a directory of that name
    // does not.
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

const char* const DSIMessageSource::KIT_MESSAGES_FILE = "KitMessages";

DSIMessageSource::DSIMessageSource()
{
    RegisterMessages(KIT_MESSAGES_FILE, {ErrorException::KIT_COMPONENT});
}

std::string DSIMessageSource::FindMessageFile(const std::string& fileBaseName)
{
    std::string configured = SettingReader::ReadSetting("ErrorMessagesPath");
    // A configured folder replaces the library folder: a file missing there is not looked for in
    // the library folder as well.
    std::string folder = configured.empty() ? GetLibraryFolder() : configured;
    std::string path = folder + "/" + fileBaseName + ".xml";
    return FileExists(path) ? path : std::string();
}

void DSIMessageSource::RegisterMessages(const std::string& fileBaseName, const std::vector<int32_t>& componentIds)
{
    std::string path = FindMessageFile(fileBaseName);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (path.empty()) {
        m_missingFiles.push_back(fileBaseName + ".xml");
        return;
    }
    // The file is parsed in full before the first text is stored, so a parse error leaves the map
    // as it was.
    for (const auto& [key, text] : ParseMessageFile(path)) {
        for (int32_t component : componentIds) {
            // A key registered again for the same component takes the newer text.
            m_messages[Key(component, key)] = text;
        }
    }
}

void DSIMessageSource::SetVendorName(const WString& vendorName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_vendorName = vendorName;
}

WString DSIMessageSource::GetVendorName() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_vendorName;
}

WString DSIMessageSource::LoadMessage(int32_t componentId, const WString& messageKey,
                                      const std::vector<WString>& params) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_messages.find(Key(componentId, messageKey.GetUTF16()));
    if (found != m_messages.end()) {
        return FillParameters(found->second, params);
    }
    WString text = WString("No message text for key \"") + messageKey + "\" of component " +
                   NumberConverter::ConvertInt32ToWString(componentId);
    // The list holds no component numbers, so each missing file is named whichever component was
    // asked for.
    for (const std::string& file : m_missingFiles) {
        text += WString(" (message file ") + WString::FromBytesReplacing(file.data(), file.size(), ENC_UTF8) +
                " not found)";
    }
    for (size_t i = 0; i < params.size(); ++i) {
        text += WString(i == 0 ? "; parameters: " : ", ") + params[i];
    }
    return text;
}

WString DSIMessageSource::LoadMessage(const ErrorException& error) const
{
    if (!error.HasMessageKey()) {
        return error.GetMessageKeyOrText();
    }
    // The other overload takes the lock; std::mutex is not recursive, so it must not be held here.
    return LoadMessage(error.GetComponentId(), error.GetMessageKeyOrText(), error.GetMessageParams());
}

// Replaces each "%n%" (n from 1) by parameter n; a placeholder without a parameter stays as
// written, so a missing parameter shows rather than vanishes.
WString DSIMessageSource::FillParameters(const WString& text, const std::vector<WString>& params)
{
    const std::u16string& source = text.GetUTF16();
    std::u16string filled;
    size_t i = 0;
    while (i < source.size()) {
        size_t end = (source[i] == u'%') ? source.find(u'%', i + 1) : std::u16string::npos;
        // At most three digits may stand between the signs, which keeps stoul within range: for
        // "%12%" end - i is 3, while "%1234%" gives 5 and stays text.
        bool isPlaceholder = end != std::u16string::npos && end > i + 1 && end - i <= 4 &&
                             std::all_of(source.begin() + static_cast<long>(i) + 1,
                                         source.begin() + static_cast<long>(end),
                                         [](char16_t c) { return c >= u'0' && c <= u'9'; });
        if (!isPlaceholder) {
            // Only one character is passed over, so the next sign can still open a placeholder: in
            // "50% of %1%" the "%1%" is replaced.
            filled.push_back(source[i++]);
            continue;
        }
        size_t number = std::stoul(std::string(source.begin() + static_cast<long>(i) + 1,
                                               source.begin() + static_cast<long>(end)));
        if (number >= 1 && number <= params.size()) {
            // Inserted text is not scanned again: a parameter that holds "%2%" keeps it.
            filled += params[number - 1].GetUTF16();
        } else {
            filled.append(source, i, end - i + 1);
        }
        i = end + 1;
    }
    return WString(filled);
}

} // namespace Kit
