#pragma once
// A driver's rows of one catalog table: the kit moves through them and asks for
// each cell by the tag of its column, whatever position the catalog function's
// result gives that column.

#include "DSIMetadataTypes.h"
#include "IResult.h"
#include "SqlData.h"

#include <cstdint>

namespace Kit {

class DSIMetadataSource {
public:
    explicit DSIMetadataSource(const DSIMetadataRestrictions& restrictions) : m_restrictions(restrictions) {}
    virtual ~DSIMetadataSource() = default;

    const DSIMetadataRestrictions& GetRestrictions() const { return m_restrictions; }

    virtual void CloseCursor() = 0;
    // Fills data with the current row's value of the tagged column converted to
    // data's SQL type (null when the table has no such column); offset and
    // maxSize as for IResult::RetrieveData. True when bytes remain.
    virtual bool GetMetadata(DSIOutputMetadataColumnTag tag, SqlData* data, std::int64_t offset,
                             std::int64_t maxSize) = 0;
    // Makes the next row current; false after the last.
    virtual bool Move(DSIDirection direction, std::int64_t offset) = 0;

private:
    DSIMetadataRestrictions m_restrictions;
};

}  // namespace Kit
