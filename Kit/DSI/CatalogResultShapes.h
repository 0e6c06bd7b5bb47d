#pragma once
// The ODBC 3 result columns of every catalog function: name, SQL type and the
// tag under which the metadata source serves each.

#include "DSIMetadataTypes.h"

#include <cstdint>
#include <vector>

namespace Kit {

struct CatalogColumn {
    const char* name;
    std::int16_t sqlType;
    DSIOutputMetadataColumnTag tag;
};

// The columns, in order, of the catalog function that answers tableId.
const std::vector<CatalogColumn>& GetCatalogResultShape(DSIMetadataTableID tableId);

}  // namespace Kit
