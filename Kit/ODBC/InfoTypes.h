#pragma once
// Which connection property answers each SQLGetInfo information type, and in which form.

#include <cstdint>

#include "OdbcHeaders.h"

namespace Kit {

// The result's form: a string, an SQLUSMALLINT, or an SQLUINTEGER (value or bit mask).
enum class InfoKind { Text, Short, Int };

struct InfoType {
  SQLUSMALLINT infoType;
  int32_t propertyKey;
  InfoKind kind;
};

// Null when no connection property answers the type.
const InfoType* FindInfoType(SQLUSMALLINT infoType);

}  // namespace Kit
