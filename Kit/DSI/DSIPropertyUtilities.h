#pragma once

namespace Kit {

class IConnection;

// Helpers that set groups of connection properties that belong together.
class DSIPropertyUtilities {
public:
    // Marks the data source read-only (SQL_DATA_SOURCE_READ_ONLY) and sets the access mode
    // attribute to read-write through the connection, which applies it to the session.
    static void SetReadOnly(IConnection* connection, bool isReadOnly);

    // Whether the data source has catalogs: SQL_CATALOG_NAME, SQL_CATALOG_TERM and
    // SQL_CATALOG_USAGE answer accordingly.
    static void SetCatalogSupport(IConnection* connection, bool hasCatalogs);
};

} // namespace Kit
