#pragma once

#include "DSIMetadataSource.h"

namespace KitMock {

// What the kit asked of the mock's data engine for the last catalog call, so that tests can
// see how each catalog function's arguments arrived.
struct MetadataRequest {
    Kit::DSIMetadataTableID tableId = Kit::DSI_TABLES_METADATA;
    Kit::DSIMetadataRestrictions restrictions;
    Kit::WString escapeCharacter;
    Kit::WString identifierQuote;
    bool filterAsIdentifier = false;
};

// The last request made in this process.
MetadataRequest LastMetadataRequest();

// One row that echoes the request: a text column holds the restriction on its tag (NULL when
// there is none), a number column holds the table id; but the type info's COLUMN_SIZE is a
// plausible size of the type asked for.
class MockMetadataSource : public Kit::DSIMetadataSource {
public:
    explicit MockMetadataSource(const MetadataRequest& request);

    void CloseCursor() override { m_row = 1; }
    bool GetMetadata(Kit::DSIOutputMetadataColumnTag tag, Kit::SqlData* data, std::int64_t offset,
                     std::int64_t maxSize) override;
    bool Move(Kit::DSIDirection, std::int64_t) override { return ++m_row == 0; }

private:
    Kit::DSIMetadataTableID m_tableId;
    int m_row = -1;
};

} // namespace KitMock
