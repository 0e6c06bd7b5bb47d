/*
 * Keeps property values by key; setting a key to null leaves Contains true while Get returns null.
 */
#include "DSIPropertyMap.h"

namespace Kit {

void DSIPropertyMap::Set(int32_t key, AttributeData* value)
{
    m_values[key].reset(value);
}

AttributeData* DSIPropertyMap::Get(int32_t key) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : it->second.get();
}

} // namespace Kit
