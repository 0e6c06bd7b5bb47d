// The system catalog views the server creates at start, read by their unqualified names as the
// driver's catalog queries read them.

#include "ServerFixture.h"

#include <unistd.h>

using namespace rawclient;

namespace {

// The data rows of a query's answer, each as its cells joined by "|" (NULL as "<null>").
std::vector<std::string> rowsOf(const std::vector<Message>& messages) {
    std::vector<std::string> rows;
    for (const auto& message : messages) {
        if (message.type != 'D') continue;
        std::string row;
        for (const auto& cell : parseDataRow(message.body)) row += (row.empty() ? "" : "|") + cell.value_or("<null>");
        rows.push_back(row);
    }
    return rows;
}

// Gives each test a trusted connection and a schema with two tables: emp, with one column for each
// type under test, and dept, whose foreign key points at emp. The expected rows in the tests are
// spelled out from these definitions.
class CatalogViews : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the code
        // would go on to connect to a server that is not there.
        if (IsSkipped()) return;
        connectTrusted(client);
        // A schema of this process's own, since tests run in parallel on one database; a notice
        // may come first, when there was no schema to drop.
        schema = "cv_" + std::to_string(::getpid());
        // All five statements travel in one simple query, which answers with one 'C' for each and
        // a single 'Z' at the end. The search path set here stays with the connection and lets the
        // tests name the views in k_catalog without a schema.
        const std::string types = typesOf(query(
            client, "DROP SCHEMA IF EXISTS " + schema + " CASCADE; CREATE SCHEMA " + schema + "; SET search_path = " +
                        schema + ", k_catalog; CREATE TABLE emp (id integer PRIMARY KEY, name varchar(20) NOT NULL,"
                                 " hired timestamp, pay numeric(10,2), photo public.\"binary\");"
                                 "CREATE TABLE dept (d integer PRIMARY KEY, boss integer REFERENCES emp(id))"));
        // Cutting at the first 'C' drops a leading notice. If the batch failed before any
        // statement completed, find gives npos and substr throws, which also fails the test.
        ASSERT_EQ("CCCCCZ", types.substr(types.find('C')));
    }

    void TearDown() override {
        // CASCADE takes the tables along with the schema. After a skip the client was never
        // connected, so nothing may be sent.
        if (!IsSkipped()) query(client, "DROP SCHEMA " + schema + " CASCADE");
    }

    // The same connection serves SetUp, the test and TearDown.
    RawClient client;
    std::string schema;
};

TEST_F(CatalogViews, TablesAndColumnsCarryTheirOdbcDescriptions) {
    EXPECT_EQ(rowsOf(query(client, "SELECT table_name, table_type FROM all_tables WHERE schema_name = '" + schema + "' ORDER BY 1")),
              (std::vector<std::string>{"dept|TABLE", "emp|TABLE"}));
    // An integer column is described as a 64-bit one: type -5 (SQL_BIGINT) with 19 digits. id is
    // not nullable through its primary key and name through NOT NULL. The timestamp alone has a
    // sql_datetime_sub: its data_type is 93, while sql_type_id is the general datetime code 9 with
    // subcode 3.
    EXPECT_EQ(rowsOf(query(client,
                           "SELECT column_name, data_type, data_type_name, column_size, decimal_digits, nullable,"
                           " sql_type_id, sql_datetime_sub, ordinal_position FROM k_catalog.odbc_columns"
                           " WHERE schema_name = '" + schema + "' AND table_name = 'emp' ORDER BY ordinal_position")),
              (std::vector<std::string>{"id|-5|int|19|0|0|-5|<null>|1", "name|12|varchar|20|<null>|0|12|<null>|2",
                                        "hired|93|timestamp|26|6|1|9|3|3", "pay|2|numeric|10|2|1|2|<null>|4",
                                        "photo|-2|binary|65000|<null>|1|-2|<null>|5"}));
}

TEST_F(CatalogViews, KeysSchemasAndTypes) {
    EXPECT_EQ(rowsOf(query(client, "SELECT table_name, column_name, ordinal_position FROM k_catalog.primary_keys"
                                   " WHERE table_schema = '" + schema + "' ORDER BY 1")),
              (std::vector<std::string>{"dept|d|1", "emp|id|1"}));
    EXPECT_EQ(rowsOf(query(client, "SELECT table_name, column_name, reference_table_name, reference_column_name"
                                   " FROM k_catalog.foreign_keys WHERE table_schema = '" + schema + "'")),
              std::vector<std::string>{"dept|boss|emp|id"});
    // pg_catalog is asked for as well and must not come back, so the one expected row shows that
    // the view leaves it out.
    EXPECT_EQ(rowsOf(query(client, "SELECT name FROM k_internal.ks_schemata WHERE name IN ('" + schema + "', 'pg_catalog')")),
              std::vector<std::string>{schema});
    // For date and interval the type is the general ODBC code, 9 or 10, and the subtype holds the
    // specific one, 91 or 107. A type without such a split, like int, has subtype 0.
    EXPECT_EQ(rowsOf(query(client, "SELECT type_name, odbc_type, odbc_subtype FROM k_catalog.types"
                                   " WHERE type_id IN (6, 10, 114) ORDER BY type_id")),
              (std::vector<std::string>{"int|-5|0", "date|9|91", "interval year to month|10|107"}));
}

}  // namespace
