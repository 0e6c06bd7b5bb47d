#pragma once

#include <climits>
#include <cstring>

#include "OdbcHeaders.h"

namespace Kit {

// Stores a fixed-size result where the application asked for it; a null pointer means the
// application does not want it.
template <typename T, typename V>
void StoreValue(void* target, V value) {
  if (target == nullptr) return;
  const T typed = static_cast<T>(value);
  std::memcpy(target, &typed, sizeof(T));
}

// Stores a text's length into a 16-bit output: a length past its range is stored as the largest
// it can hold (the text itself was truncated to the caller's smaller buffer), never wrapped.
inline void StoreLength16(void* target, SQLLEN length) {
  StoreValue<SQLSMALLINT>(target, length > SHRT_MAX ? SHRT_MAX : length);
}

}  // namespace Kit
