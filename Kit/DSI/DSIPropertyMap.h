#pragma once

#include "AttributeData.h"

#include <cstdint>
#include <map>
#include <memory>

namespace Kit {

// Property values by key, owned by the map: the store behind the driver, environment,
// connection and statement properties.
class DSIPropertyMap {
public:
    // Takes ownership of value; a value already stored under the key is released.
    void Set(int32_t key, AttributeData* value);
    // Null when the key holds no value.
    AttributeData* Get(int32_t key) const;
    bool Contains(int32_t key) const { return m_values.count(key) != 0; }

private:
    std::map<int32_t, std::unique_ptr<AttributeData>> m_values;
};

} // namespace Kit
