// Intervals of every field range, read through the ODBC API from the server's text forms.

#include "OdbcSession.h"

namespace {

// The fields of an interval structure: "[-]Y-M", or "[-]D H:M:S.F" with F in microseconds.
std::string Fields(const SQL_INTERVAL_STRUCT& value)
{
    // The sign is held apart from the unsigned fields, so a negative value under one day still
    // shows it: '-5:07.25' gives "-0 0:5:7.250000".
    std::string text = value.interval_sign == SQL_TRUE ? "-" : "";
    // intval is a union: interval_type decides which member may be read, and these three types are
    // the ones that use year_month.
    if (value.interval_type == SQL_IS_YEAR || value.interval_type == SQL_IS_MONTH ||
        value.interval_type == SQL_IS_YEAR_TO_MONTH) {
        return text + std::to_string(value.intval.year_month.year) + "-" +
               std::to_string(value.intval.year_month.month);
    }
    const auto& v = value.intval.day_second;
    // The fraction is a plain integer without leading zeros: .25 s prints as 250000, but .05 s
    // would print as 50000.
    return text + std::to_string(v.day) + " " + std::to_string(v.hour) + ":" + std::to_string(v.minute) + ":" +
           std::to_string(v.second) + "." + std::to_string(v.fraction);
}

TEST_F(OdbcSession, IntervalsOfEveryRangeReadAsTheirValue)
{
    // A leading field is not carried into a larger one: 14 months stay "0-14" and 36 hours stay "0
    // 36:0:0.0". The type is checked against the column's description, then reused as the C type
    // to read.
    const struct {
        const char* expression;
        SQLSMALLINT type;
        const char* fields;
    } cases[] = {
        {"interval '5 years' year", SQL_INTERVAL_YEAR, "5-0"},
        {"interval '14 months' month", SQL_INTERVAL_MONTH, "0-14"},
        {"interval '-1 year -2 months' year to month", SQL_INTERVAL_YEAR_TO_MONTH, "-1-2"},
        {"interval '9 days' day", SQL_INTERVAL_DAY, "9 0:0:0.0"},
        {"interval '36 hours' hour", SQL_INTERVAL_HOUR, "0 36:0:0.0"},
        {"interval '5 minutes' minute", SQL_INTERVAL_MINUTE, "0 0:5:0.0"},
        {"interval '7.25 seconds' second", SQL_INTERVAL_SECOND, "0 0:0:7.250000"},
        {"interval '1 day 12 hours' day to hour", SQL_INTERVAL_DAY_TO_HOUR, "1 12:0:0.0"},
        {"interval '3 days 12:30' day to minute", SQL_INTERVAL_DAY_TO_MINUTE, "3 12:30:0.0"},
        {"interval '-3 days -04:05:06.5'", SQL_INTERVAL_DAY_TO_SECOND, "-3 4:5:6.500000"},
        {"interval '12:30' hour to minute", SQL_INTERVAL_HOUR_TO_MINUTE, "0 12:30:0.0"},
        {"interval '-1:02:03.25' hour to second", SQL_INTERVAL_HOUR_TO_SECOND, "-0 1:2:3.250000"},
        {"interval '-5:07.25' minute to second", SQL_INTERVAL_MINUTE_TO_SECOND, "-0 0:5:7.250000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        std::string select = std::string("select ") + c.expression;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(m_stmt, reinterpret_cast<SQLCHAR*>(select.data()), SQL_NTS)))
            << State(SQL_HANDLE_STMT, m_stmt);
        // Starts at 0, which matches no case, so a failed SQLColAttribute shows up in the
        // comparison below.
        SQLLEN type = 0;
        SQLColAttribute(m_stmt, 1, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &type);
        EXPECT_EQ(type, c.type);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(m_stmt))) << State(SQL_HANDLE_STMT, m_stmt);
        // Zeroed because Fields also prints members outside the interval's range, such as the day
        // and hour of '5 minutes'.
        SQL_INTERVAL_STRUCT value = {};
        // the C interval type of the same range: the codes are the same
        const SQLRETURN rc = SQLGetData(m_stmt, 1, c.type, &value, sizeof value, nullptr);
        EXPECT_TRUE(SQL_SUCCEEDED(rc)) << State(SQL_HANDLE_STMT, m_stmt);
        EXPECT_EQ(Fields(value), c.fields);
        // The cursor must be closed before the next case executes on the same statement handle.
        SQLFreeStmt(m_stmt, SQL_CLOSE);
    }
}

}  // namespace
