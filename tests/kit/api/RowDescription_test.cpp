// The implementation row descriptor as the kit fills it from a result's columns: it follows every
// change of the columns, though a list described before and unchanged since is not described again.

#include "DSIResultSetColumns.h"
#include "Descriptor.h"
#include "OdbcHeaders.h"
#include "RowDescription.h"
#include "SqlTypeMetadataFactory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace {

void AddColumn(Kit::DSIResultSetColumns& columns, const char* name, std::int16_t sqlType)
{
    auto metadata = std::make_unique<Kit::DSIColumnMetadata>();
    metadata->m_name = Kit::WString(name);
    metadata->m_label = metadata->m_name;
    columns.AddColumn(std::make_unique<Kit::DSIResultSetColumn>(
        Kit::SqlTypeMetadataFactory().CreateNewSqlTypeMetadata(sqlType), std::move(metadata)));
}

std::vector<std::string> Names(const Kit::Descriptor& ird)
{
    std::vector<std::string> names;
    for (SQLSMALLINT i = 1; i <= ird.Count(); ++i) {
        names.push_back(ird.FindRecord(i)->name + ":" + std::to_string(ird.FindRecord(i)->conciseType));
    }
    return names;
}

using Names_ = std::vector<std::string>;

TEST(RowDescription, FollowsEveryChangeOfTheColumnsDescribed)
{
    Kit::Descriptor ird(Kit::DescKind::ImpRow, SQL_DESC_ALLOC_AUTO);
    // Storage for two column lists in turn, so that the second has the first one's address.
    alignas(Kit::DSIResultSetColumns) unsigned char storage[sizeof(Kit::DSIResultSetColumns)];
    Kit::DSIResultSetColumns* columns = new (storage) Kit::DSIResultSetColumns();
    AddColumn(*columns, "id", SQL_INTEGER);

    Kit::DescribeColumns(ird, columns);
    EXPECT_EQ(Names(ird), (Names_{"id:4"}));
    // Described again unchanged, as each execution of a prepared statement does.
    Kit::DescribeColumns(ird, columns);
    EXPECT_EQ(Names(ird), (Names_{"id:4"}));

    AddColumn(*columns, "name", SQL_VARCHAR);
    Kit::DescribeColumns(ird, columns);
    EXPECT_EQ(Names(ird), (Names_{"id:4", "name:12"}));

    // A statement without rows between two with the same columns.
    Kit::DescribeColumns(ird, nullptr);
    EXPECT_EQ(Names(ird), Names_{});
    Kit::DescribeColumns(ird, columns);
    EXPECT_EQ(Names(ird), (Names_{"id:4", "name:12"}));

    // A new result's columns in the storage of the old ones, at the same address.
    columns->~DSIResultSetColumns();
    columns = new (storage) Kit::DSIResultSetColumns();
    AddColumn(*columns, "total", SQL_DOUBLE);
    Kit::DescribeColumns(ird, columns);
    EXPECT_EQ(Names(ird), (Names_{"total:8"}));

    // A record handed out for writing is no longer what the columns say.
    ird.Record(1).name = "changed";
    Kit::DescribeColumns(ird, columns);
    EXPECT_EQ(Names(ird), (Names_{"total:8"}));

    // Nor is it once the records are set aside after the change.
    Kit::DescribeColumns(ird, nullptr);
    Kit::DescribeColumns(ird, columns);
    ird.Record(1).name = "changed";
    Kit::DescribeColumns(ird, nullptr);
    EXPECT_EQ(Names(ird), Names_{});
    Kit::DescribeColumns(ird, columns);
    EXPECT_EQ(Names(ird), (Names_{"total:8"}));
    columns->~DSIResultSetColumns();
}

} // namespace
