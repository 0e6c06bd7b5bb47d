#pragma once
// Fills the implementation row descriptor from the columns of the current result.

#include "Descriptor.h"
#include "IColumns.h"

namespace Kit {

// No columns (a row count, or no result) leaves the descriptor empty.
void DescribeColumns(Descriptor& ird, IColumns* columns);

}  // namespace Kit
