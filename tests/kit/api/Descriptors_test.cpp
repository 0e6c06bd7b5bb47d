// Descriptors through the kit's entry points: fields by kind, type fields that set each
// other, statement attributes that are header fields, records and copies, and the errors.

#include "KitSession.h"
#include "OdbcHeaders.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Packs an integer into the pointer-sized argument through which ODBC setters take integer
// attributes and fields. The value itself travels, so nothing is pointed at or has to outlive the
// call.
SQLPOINTER Number(SQLLEN value)
{
    return reinterpret_cast<SQLPOINTER>(value);
}

// Holds the handles of the four descriptors that the statement has from the start, so that a test
// can write through the statement and read through a descriptor, or the reverse.
class Descriptors : public KitSession {
protected:
    void SetUp() override
    {
        // A fatal assertion returns only from the function it stands in. This wrapper ends SetUp
        // as well, so the calls below never run without a statement.
        ASSERT_NO_FATAL_FAILURE(KitSession::SetUp());
        // Only the first element names std::pair: the list's element type is deduced from it, and
        // the bare braces then convert to that type.
        for (auto [attribute, desc] : {std::pair{SQL_ATTR_APP_ROW_DESC, &m_ard}, {SQL_ATTR_APP_PARAM_DESC, &m_apd},
                                       {SQL_ATTR_IMP_ROW_DESC, &m_ird}, {SQL_ATTR_IMP_PARAM_DESC, &m_ipd}})
            ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_stmt, attribute, desc, 0, nullptr));
    }

    // Reads a field that is a SQLSMALLINT; a wider field would be written past the local variable.
    // A failed read is reported but does not stop the test, and gives -1 if nothing was written, a
    // value no caller here expects.
    SQLSMALLINT SmallField(SQLHDESC desc, SQLSMALLINT record, SQLSMALLINT field)
    {
        SQLSMALLINT value = -1;
        EXPECT_EQ(SQL_SUCCESS, SQLGetDescField(desc, record, field, &value, 0, nullptr)) << "field " << field;
        return value;
    }

    SQLHDESC m_ard = SQL_NULL_HDESC;
    SQLHDESC m_apd = SQL_NULL_HDESC;
    SQLHDESC m_ird = SQL_NULL_HDESC;
    SQLHDESC m_ipd = SQL_NULL_HDESC;
};

TEST_F(Descriptors, StatementAttributesAreHeaderFields)
{
    SQLULEN rowsFetched = 0;
    SQLUSMALLINT statuses[4] = {};
    SQLLEN offset = 0;
    // The row size 4 and the parameter set size 7 differ, so a mix-up of the two application
    // descriptors would show in the reads below.
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, Number(4), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, statuses, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(m_stmt, SQL_ATTR_PARAMSET_SIZE, Number(7), 0));

    SQLULEN size = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_ard, 0, SQL_DESC_ARRAY_SIZE, &size, 0, nullptr));
    EXPECT_EQ(4u, size);
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_apd, 0, SQL_DESC_ARRAY_SIZE, &size, 0, nullptr));
    EXPECT_EQ(7u, size);
    SQLPOINTER pointer = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_ard, 0, SQL_DESC_BIND_OFFSET_PTR, &pointer, 0, nullptr));
    EXPECT_EQ(&offset, pointer);
    // the implementation row descriptor answers once its statement has a result
    ASSERT_EQ(SQL_ERROR, SQLGetDescField(m_ird, 0, SQL_DESC_ROWS_PROCESSED_PTR, &pointer, 0, nullptr));
    // The error is posted on the descriptor that was asked, not on its statement.
    EXPECT_EQ("HY007", State(SQL_HANDLE_DESC, m_ird));

    // and the other way round
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 0, SQL_DESC_ARRAY_SIZE, Number(9), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, &size, 0, nullptr));
    EXPECT_EQ(9u, size);
    // The row status pointer is a field of the implementation row descriptor, which cannot be read
    // yet; the statement attribute answers all the same.
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(m_stmt, SQL_ATTR_ROW_STATUS_PTR, &pointer, 0, nullptr));
    EXPECT_EQ(statuses, pointer);

    EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(m_stmt, SQL_ATTR_ROW_ARRAY_SIZE, Number(0), 0));
    EXPECT_EQ("HY024", State(SQL_HANDLE_STMT, m_stmt));
    // Even the statement's own handle is refused: an implementation descriptor cannot be set at
    // all.
    EXPECT_EQ(SQL_ERROR, SQLSetStmtAttr(m_stmt, SQL_ATTR_IMP_ROW_DESC, m_ird, 0));
    EXPECT_EQ("HY017", State(SQL_HANDLE_STMT, m_stmt));
}

TEST_F(Descriptors, TypeFieldsSetEachOtherAndTheirDefaults)
{
    // concise type gives the verbose type, the subcode and the default precision
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_CONCISE_TYPE, Number(SQL_C_TYPE_TIMESTAMP), 0));
    // Concise type 93 splits into verbose type 9 and subcode 3.
    EXPECT_EQ(SQL_DATETIME, SmallField(m_ard, 1, SQL_DESC_TYPE));
    EXPECT_EQ(SQL_CODE_TIMESTAMP, SmallField(m_ard, 1, SQL_DESC_DATETIME_INTERVAL_CODE));
    EXPECT_EQ(6, SmallField(m_ard, 1, SQL_DESC_PRECISION));

    // verbose type and subcode give the concise type
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 2, SQL_DESC_TYPE, Number(SQL_INTERVAL), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 2, SQL_DESC_DATETIME_INTERVAL_CODE, Number(SQL_CODE_DAY_TO_SECOND), 0));
    EXPECT_EQ(SQL_C_INTERVAL_DAY_TO_SECOND, SmallField(m_ard, 2, SQL_DESC_CONCISE_TYPE));

    // an ODBC 2 date code is taken as its ODBC 3 form
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 3, SQL_DESC_CONCISE_TYPE, Number(SQL_C_DATE), 0));
    EXPECT_EQ(SQL_C_TYPE_DATE, SmallField(m_ard, 3, SQL_DESC_CONCISE_TYPE));

    // writing record 3 made the count 3; the count can shrink it
    EXPECT_EQ(3, SmallField(m_ard, 0, SQL_DESC_COUNT));
    // Lowering the count from 3 to 1 drops records 2 and 3. Reading a record past the count is
    // then SQL_NO_DATA, not an error.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 0, SQL_DESC_COUNT, Number(1), 0));
    SQLSMALLINT type = 0;
    EXPECT_EQ(SQL_NO_DATA, SQLGetDescField(m_ard, 2, SQL_DESC_TYPE, &type, 0, nullptr));
}

TEST_F(Descriptors, SettingAFieldOtherThanTheBuffersUnbindsTheRecord)
{
    char buffer[8];
    SQLLEN indicator = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_CONCISE_TYPE, Number(SQL_C_CHAR), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_DATA_PTR, buffer, 0));
    // The indicator pointer is one of the buffer fields, so setting it after the data pointer
    // keeps the binding, as the next read shows.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_INDICATOR_PTR, &indicator, 0));
    SQLPOINTER data = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_ard, 1, SQL_DESC_DATA_PTR, &data, 0, nullptr));
    EXPECT_EQ(buffer, data);
    // The length equals the buffer's real size, yet setting it still clears the data pointer. Code
    // that fills a record field by field must therefore set the data pointer last.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_OCTET_LENGTH, Number(8), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_ard, 1, SQL_DESC_DATA_PTR, &data, 0, nullptr));
    EXPECT_EQ(nullptr, data);
}

TEST_F(Descriptors, FieldErrors)
{
    struct Case {
        const char* name;
        SQLHDESC* desc;
        SQLSMALLINT record;
        SQLSMALLINT field;
        SQLPOINTER value;
        const char* state;
    } cases[] = {
        {"implementation row descriptor is read-only", &m_ird, 1, SQL_DESC_CONCISE_TYPE, Number(SQL_INTEGER), "HY016"},
        {"parameter type is not a row field", &m_ard, 1, SQL_DESC_PARAMETER_TYPE, Number(SQL_PARAM_INPUT), "HY091"},
        {"names are not application fields", &m_apd, 1, SQL_DESC_NAME, nullptr, "HY091"},
        {"allocation type is read-only", &m_ard, 0, SQL_DESC_ALLOC_TYPE, Number(SQL_DESC_ALLOC_USER), "HY091"},
        {"unknown field", &m_ard, 1, 9999, nullptr, "HY091"},
        {"record 0 is the bookmark, not supported", &m_ard, 0, SQL_DESC_CONCISE_TYPE, Number(SQL_C_LONG), "07009"},
        {"interval code without an interval type", &m_ard, 1, SQL_DESC_DATETIME_INTERVAL_CODE, Number(1), "HY021"},
    };
    // Several cases share the row descriptor, so each state read here must come from the latest
    // call. The refused calls must also leave record 1 without an interval type, which the last
    // case depends on.
    for (const Case& c : cases) {
        EXPECT_EQ(SQL_ERROR, SQLSetDescField(*c.desc, c.record, c.field, c.value, 0)) << c.name;
        EXPECT_EQ(c.state, State(SQL_HANDLE_DESC, *c.desc)) << c.name;
    }
    SQLSMALLINT value = 0;
    // Reading is checked against the kind of descriptor too: nullability is not a field of an
    // application descriptor.
    EXPECT_EQ(SQL_ERROR, SQLGetDescField(m_ard, 1, SQL_DESC_NULLABLE, &value, 0, nullptr));
    EXPECT_EQ("HY091", State(SQL_HANDLE_DESC, m_ard));
}

TEST_F(Descriptors, DataPointerChecksConsistency)
{
    SQL_NUMERIC_STRUCT numeric;
    // The type goes first, since setting it can bring a default precision that would replace one
    // set earlier.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_CONCISE_TYPE, Number(SQL_C_NUMERIC), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_PRECISION, Number(10), 0));
    // Scale 12 exceeds precision 10, but each field is accepted on its own. Only setting the data
    // pointer compares them, so fields may pass through inconsistent values until then.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_SCALE, Number(12), 0));
    EXPECT_EQ(SQL_ERROR, SQLSetDescField(m_ard, 1, SQL_DESC_DATA_PTR, &numeric, 0));
    EXPECT_EQ("HY021", State(SQL_HANDLE_DESC, m_ard));
    // With scale 2 within precision 10 the same pointer is accepted: the refused attempt did not
    // spoil the record.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_SCALE, Number(2), 0));
    EXPECT_EQ(SQL_SUCCESS, SQLSetDescField(m_ard, 1, SQL_DESC_DATA_PTR, &numeric, 0));

    // an unknown SQL type in the implementation parameter descriptor
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ipd, 1, SQL_DESC_CONCISE_TYPE, Number(1234), 0));
    EXPECT_EQ(SQL_ERROR, SQLSetDescField(m_ipd, 1, SQL_DESC_DATA_PTR, &numeric, 0));
    EXPECT_EQ("HY021", State(SQL_HANDLE_DESC, m_ipd));
}

TEST_F(Descriptors, RecordsAndCopies)
{
    SQLINTEGER value = 0;
    SQLLEN length = 0;
    SQLLEN indicator = 0;
    // Sets type, length and all three pointers in one call. Starting at record 2 makes the count
    // 2, with record 1 left unbound.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescRec(m_ard, 2, SQL_C_SLONG, 0, sizeof(value), 0, 0, &value, &length, &indicator));
    // A name can be set here, unlike on the application descriptors. The cast is needed because
    // the value parameter is a non-const pointer.
    ASSERT_EQ(SQL_SUCCESS, SQLSetDescField(m_ipd, 1, SQL_DESC_NAME, const_cast<char*>("amount"), SQL_NTS));

    SQLCHAR name[16] = {};
    SQLSMALLINT nameLength = 0, type = 0, subtype = -1, precision = -1, scale = -1, nullable = -1;
    SQLLEN octets = 0;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescRec(m_ard, 2, name, sizeof(name), &nameLength, &type, &subtype, &octets,
                                         &precision, &scale, &nullable));
    EXPECT_EQ(SQL_C_SLONG, type);
    EXPECT_EQ(static_cast<SQLLEN>(sizeof(value)), octets);
    EXPECT_EQ(SQL_NO_DATA, SQLGetDescRec(m_ard, 3, name, sizeof(name), &nameLength, &type, &subtype, &octets,
                                         &precision, &scale, &nullable));

    // a short buffer gets the name cut, with its full length
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetDescRec(m_ipd, 1, name, 4, &nameLength, &type, &subtype, &octets,
                                                   &precision, &scale, &nullable));
    // Four bytes hold three characters and the terminator, while the reported length stays that of
    // "amount", 6.
    EXPECT_STREQ("amo", reinterpret_cast<char*>(name));
    EXPECT_EQ(6, nameLength);

    // The copy carries the count and the pointers themselves, so both descriptors now refer to the
    // same variable.
    ASSERT_EQ(SQL_SUCCESS, SQLCopyDesc(m_ard, m_apd));
    EXPECT_EQ(2, SmallField(m_apd, 0, SQL_DESC_COUNT));
    SQLPOINTER data = nullptr;
    ASSERT_EQ(SQL_SUCCESS, SQLGetDescField(m_apd, 2, SQL_DESC_DATA_PTR, &data, 0, nullptr));
    EXPECT_EQ(&value, data);
    // The implementation row descriptor is refused as a target, and the error is found on the
    // target's handle.
    EXPECT_EQ(SQL_ERROR, SQLCopyDesc(m_ard, m_ird));
    EXPECT_EQ("HY016", State(SQL_HANDLE_DESC, m_ird));
}

} // namespace
