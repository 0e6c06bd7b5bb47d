#pragma once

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

}  // namespace Kit
