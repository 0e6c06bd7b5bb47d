#pragma once

#include "DSIResultSetColumns.h"
#include "DSISimpleResultSet.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace KitMock {

struct MockColumn {
    const char* name;
    std::int16_t sqlType;
    std::uint64_t length = 0;  // character and binary length, or interval leading precision
    std::int16_t precision = 0;
    std::int16_t scale = 0;
};

// A result set of canned rows. Each cell comes as text (hexadecimal digits for binary
// columns) and is turned into the column's type as the real driver turns the server's text.
class MockResultSet : public Kit::DSISimpleResultSet {
public:
    // The text of the cell (rows and columns from 0), or no value for NULL. A source may throw
    // ErrorException to stand for a value the driver cannot deliver.
    using CellSource = std::function<std::optional<std::string>(std::size_t row, std::uint16_t column)>;

    MockResultSet(const std::vector<MockColumn>& columns, std::size_t rows, CellSource cells);

    // Back before the first row, for the next execution.
    void Rewind() { m_row = -1; }

    bool HasRowCount() override { return true; }
    std::uint64_t GetRowCount() override { return m_rows; }
    Kit::IColumns* GetSelectColumns() override { return &m_columns; }
    bool RetrieveData(std::uint16_t column, Kit::SqlData* data, std::int64_t offset, std::int64_t maxSize) override;

protected:
    bool MoveToNextRow() override;
    void DoCloseCursor() override { m_row = static_cast<std::int64_t>(m_rows); }

private:
    Kit::DSIResultSetColumns m_columns;
    std::size_t m_rows;
    CellSource m_cells;
    std::int64_t m_row = -1;
};

} // namespace KitMock
