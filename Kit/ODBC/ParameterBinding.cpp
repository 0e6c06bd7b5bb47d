/*
 * Finds one row's element in a bound buffer: base 1000, offset 16 and row 2 of 24-byte rows give
 * 1000 + 16 + 48 = 1064.
 */
#include "ParameterBinding.h"

namespace Kit {

void* ElementAddress(void* base, const ParameterArrayShape& shape, SQLULEN row, SQLULEN elementSize) {
  if (base == nullptr) return nullptr;
  char* address = static_cast<char*>(base);
  if (shape.bindOffset != nullptr) address += *shape.bindOffset;
  const SQLULEN stride = shape.bindType == SQL_PARAM_BIND_BY_COLUMN ? elementSize : shape.bindType;
  return address + row * stride;
}

}  // namespace Kit
