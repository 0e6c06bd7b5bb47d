/*
 * Serves rows whose cells a callback supplies as text, turning each into the type of its column
 * when it is asked for. MoveToNextRow steps m_row from -1 up to the row count, and RetrieveData
 * passes that row to the callback, so a row must have been reached first. Binary and character
 * cells can be read in portions; other types are converted whole.
 */
#include "MockResultSet.h"

#include "SqlConverterFactory.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace KitMock {

namespace {

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    // Takes two digits per byte, so "DEAD" gives two bytes, and an odd digit at the end is left
    // out.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Character and binary values hand over the bytes from offset on, at most maxSize of them.
bool SetBytes(Kit::SqlData& data, const std::string& bytes, std::int64_t offset, std::int64_t maxSize)
{
    // An offset past the end is cut to the size and yields zero bytes. For 10 bytes, offset 4 and
    // maxSize 3, bytes 4 to 6 are copied and the result is true, as 7 is less than 10. A negative
    // maxSize sets no limit.
    const std::size_t start = std::min(bytes.size(), static_cast<std::size_t>(offset));
    std::size_t count = bytes.size() - start;
    if (maxSize >= 0)
        count = std::min(count, static_cast<std::size_t>(maxSize));
    data.SetLength(static_cast<std::uint32_t>(count));
    if (count > 0)
        std::memcpy(data.GetBuffer(), bytes.data() + start, count);
    return start + count < bytes.size();
}

// Other values are parsed from their text with the kit's own character conversion.
void SetFromText(Kit::SqlData& data, const std::string& text)
{
    Kit::SqlCTypeMetadata charType(SQL_C_CHAR, Kit::ENC_UTF16);
    Kit::SqlCData in(&charType, const_cast<char*>(text.data()));
    in.SetLength(static_cast<std::int64_t>(text.size()));
    Kit::SqlConverterFactory factory;
    std::unique_ptr<Kit::ICToSqlConverter> converter = factory.CreateNewCToSqlConverter(in, data, nullptr);
    Kit::ConversionResultPtr result = converter ? converter->Convert(in, data) : nullptr;
    // A warning is accepted; a missing converter or an error means the canned data itself is
    // wrong, so the test stops with the cell's text.
    if (!converter || (result && !result->IsWarning()))
        throw std::logic_error("mock cell \"" + text + "\" does not fit its column");
}

} // namespace

MockResultSet::MockResultSet(const std::vector<MockColumn>& columns, std::size_t rows, CellSource cells)
    : m_rows(rows), m_cells(std::move(cells))
{
    for (const MockColumn& c : columns) {
        auto type = std::make_unique<Kit::SqlTypeMetadata>(c.sqlType, false);
        type->SetLengthOrIntervalPrecision(c.length);
        type->SetPrecision(c.precision);
        type->SetScale(c.scale);
        auto metadata = std::make_unique<Kit::DSIColumnMetadata>();
        metadata->m_name = Kit::WString(c.name);
        metadata->m_label = Kit::WString(c.name);
        metadata->m_tableName = Kit::WString("canned");
        metadata->m_nullable = Kit::DSI_NULLABLE;
        m_columns.AddColumn(std::make_unique<Kit::DSIResultSetColumn>(std::move(type), std::move(metadata)));
    }
}

bool MockResultSet::MoveToNextRow()
{
    // Parks on the row count, so further calls keep returning false; with no rows the first call
    // already ends here.
    if (m_row + 1 >= static_cast<std::int64_t>(m_rows)) {
        m_row = static_cast<std::int64_t>(m_rows);
        return false;
    }
    ++m_row;
    return true;
}

bool MockResultSet::RetrieveData(std::uint16_t column, Kit::SqlData* data, std::int64_t offset, std::int64_t maxSize)
{
    const std::optional<std::string> cell = m_cells(static_cast<std::size_t>(m_row), column);
    // Marks NULLs only, as the driver's results do: the cursor hands the value in as not NULL.
    if (!cell) {
        data->SetNull(true);
        return false;
    }
    const Kit::SqlTypeMetadata& type = *data->GetMetadata();
    if (type.IsBinaryType())
        return SetBytes(*data, FromHex(*cell), offset, maxSize);
    if (type.IsCharacterType() || type.IsWideCharacterType())
        return SetBytes(*data, *cell, offset, maxSize);
    SetFromText(*data, *cell);
    return false;
}

} // namespace KitMock
