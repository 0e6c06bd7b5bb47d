/*
 * Answers catalog calls by echoing them. The constructor stores the request in one process-wide
 * slot that LastMetadataRequest reads back, and GetMetadata fills each column of the row from the
 * restrictions or the table id. A mutex guards the slot, as calls may come from different threads.
 */
#include "MockMetadataSource.h"

#include "Conversion/SqlValueAccess.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

namespace KitMock {

namespace {

std::mutex g_requestMutex;

MetadataRequest& Last()
{
    static MetadataRequest request;
    return request;
}

// Applications size their parameters from SQLGetTypeInfo's COLUMN_SIZE: a timestamp keeps six
// fractional digits, and every other type is as long as a described parameter.
std::int64_t TypeInfoColumnSize(const Kit::DSIMetadataRestrictions& restrictions)
{
    // With no type restriction, or a NULL one, the size is 255.
    const auto type = restrictions.find(Kit::DSI_DATA_TYPE);
    const bool timestamp = type != restrictions.end() && !type->second.IsNull() &&
                           (type->second.GetAsUTF8() == "93" || type->second.GetAsUTF8() == "11");
    // 26 is the length of "2026-12-17 10:20:30.123456": 19 characters, the point and six digits.
    return timestamp ? 26 : 255;
}

} // namespace

MetadataRequest LastMetadataRequest()
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    return Last();
}

MockMetadataSource::MockMetadataSource(const MetadataRequest& request)
    : Kit::DSIMetadataSource(request.restrictions), m_tableId(request.tableId)
{
    std::lock_guard<std::mutex> lock(g_requestMutex);
    Last() = request;
}

bool MockMetadataSource::GetMetadata(Kit::DSIOutputMetadataColumnTag tag, Kit::SqlData* data, std::int64_t offset,
                                     std::int64_t maxSize)
{
    if (!data->GetMetadata()->IsCharacterOrBinaryType()) {
        const bool columnSize = m_tableId == Kit::DSI_TYPE_INFO_METADATA && tag == Kit::DSI_COLUMN_SIZE;
        const std::int64_t number = columnSize ? TypeInfoColumnSize(GetRestrictions()) : static_cast<std::int64_t>(m_tableId);
        data->SetNull(false);
        Kit::WriteSqlNumber(Kit::NumberValue::FromInteger(number), *data);
        return false;
    }
    const auto restriction = GetRestrictions().find(tag);
    if (restriction == GetRestrictions().end() || restriction->second.IsNull()) {
        data->SetNull(true);
        return false;
    }
    const std::string text = restriction->second.GetAsUTF8();
    // Hands out long text in pieces: for 10 bytes with offset 4 and maxSize 3, start is 4, rest 6
    // and count 3, and the return value true says more is left. An offset past the end gives an
    // empty piece, and a negative maxSize means no limit.
    const auto start = std::min<std::size_t>(static_cast<std::size_t>(offset), text.size());
    const std::size_t rest = text.size() - start;
    const std::size_t count = maxSize < 0 ? rest : std::min<std::size_t>(rest, static_cast<std::size_t>(maxSize));
    data->SetNull(false);
    data->SetLength(static_cast<std::uint32_t>(count));
    std::memcpy(data->GetBuffer(), text.data() + start, count);
    return count < rest;
}

} // namespace KitMock
