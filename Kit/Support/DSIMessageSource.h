#pragma once

#include "ErrorException.h"
#include "WString.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Kit {

// The texts of message keys, read from XML message files:
//
//   <Messages>
//     <Message Key="KConnectFailed">Could not connect to the server: %1%</Message>
//   </Messages>
//
// A file "<base>.xml" is registered for one or more component numbers; "%1%", "%2%", ... in a
// text stand for the message's parameters. Files are looked for in the folder named by the
// driver setting "ErrorMessagesPath" when it is set, else in the folder of the driver library.
// The kit's own file, "KitMessages.xml", is registered for the kit's component at construction.
class DSIMessageSource {
public:
    static const char* const KIT_MESSAGES_FILE;

    DSIMessageSource();

    // Reads the file now. A missing file leaves its keys without texts (LoadMessage then says
    // so); a malformed one throws ErrorException (HY000) naming the file and the line.
    void RegisterMessages(const std::string& fileBaseName, const std::vector<int32_t>& componentIds);

    void SetVendorName(const WString& vendorName);
    WString GetVendorName() const;

    // The text of the key with its parameters filled in. A key without a text gives a text that
    // names the key, the component and the parameters, so no diagnostic is ever lost.
    WString LoadMessage(int32_t componentId, const WString& messageKey, const std::vector<WString>& params) const;
    // The exception's literal text, or the text of its key and parameters.
    WString LoadMessage(const ErrorException& error) const;

private:
    using Key = std::pair<int32_t, std::u16string>;

    static std::string FindMessageFile(const std::string& fileBaseName);
    static WString FillParameters(const WString& text, const std::vector<WString>& params);

    mutable std::mutex m_mutex;
    std::map<Key, WString> m_messages;
    std::vector<std::string> m_missingFiles;
    WString m_vendorName;
};

} // namespace Kit
