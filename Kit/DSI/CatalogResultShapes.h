#pragma once
// The result columns of every catalog function: ODBC 3 name, SQL type, the tag
// under which the metadata source serves each, and the ODBC 2 name where it differs.

#include "DSIMetadataTypes.h"

#include <cstdint>
#include <vector>

namespace Kit {

struct CatalogColumn {
    const char* name;
    std::int16_t sqlType;
    DSIOutputMetadataColumnTag tag;
    const char* odbc2Name = nullptr;  // null: the ODBC 3 name

    // The name an application of that ODBC version sees.
    const char* NameFor(bool odbc2) const { return odbc2 && odbc2Name != nullptr ? odbc2Name : name; }
};

// The columns, in order, of the catalog function that answers tableId.
const std::vector<CatalogColumn>& GetCatalogResultShape(DSIMetadataTableID tableId);

}  // namespace Kit
