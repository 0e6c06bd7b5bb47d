#include "SqlData.h"

namespace Kit {

void SqlData::SetLength(std::uint32_t) {}

}  // namespace Kit
