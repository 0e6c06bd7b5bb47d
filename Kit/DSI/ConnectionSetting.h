#pragma once

#include "Variant.h"
#include "WString.h"

#include <map>
#include <memory>
#include <vector>

namespace Kit {

// A setting the connection still wants before it can connect.
class ConnectionSetting {
public:
    enum Kind { REQUIRED, OPTIONAL };

    explicit ConnectionSetting(Kind kind) : m_kind(kind) {}

    Kind GetKind() const { return m_kind; }
    bool IsRequired() const { return m_kind == REQUIRED; }
    // The values the application may choose from (empty when any value goes).
    const std::vector<Variant>& GetValues() const { return m_values; }
    void AddValue(const Variant& value) { m_values.push_back(value); }

private:
    Kind m_kind;
    std::vector<Variant> m_values;
};

// The connection settings: connection-string keys merged with the data source's entry.
using DSIConnSettingRequestMap = std::map<WString, Variant, WString::CaseInsensitiveComparator>;
// The settings still missing, as the connection's UpdateConnectionSettings reports them.
using DSIConnSettingResponseMap =
    std::map<WString, std::unique_ptr<ConnectionSetting>, WString::CaseInsensitiveComparator>;

} // namespace Kit
