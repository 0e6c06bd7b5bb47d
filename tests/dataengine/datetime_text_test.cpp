// The date, time and timestamp value classes read and write their texts with hand-written
// scanners and digit writers. These tests hold them to the printf/scanf forms they replaced,
// kept here as the reference, on edge values and on a seeded sweep of arbitrary texts.
#include "ValueFixture.h"

#include <sqlext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// What reading or writing a text gave: the error's SQLSTATE and parameter, or the fields.
struct Outcome {
    // Empty on success, so a failed read never equals a successful one.
    std::string sqlState;
    std::string parameter;
    // Wide enough to hold both a negative year and a full unsigned 32-bit fraction, so all three
    // types compare in one form.
    std::vector<long long> fields;
    std::string text;

    bool operator==(const Outcome& other) const
    {
        return sqlState == other.sqlState && parameter == other.parameter && fields == other.fields &&
               text == other.text;
    }
};

// GoogleTest finds this operator when an expectation fails and prints both outcomes in readable
// form.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    out << "{" << outcome.sqlState << " '" << outcome.parameter << "' [";
    for (long long field : outcome.fields) {
        out << field << " ";
    }
    return out << "] '" << outcome.text << "'}";
}

Outcome Failure(const char* sqlState, const std::string& parameter) { return {sqlState, parameter, {}, ""}; }

// The length is tested first because size() - 2 would wrap round for a shorter text.
bool EndsWithBC(const std::string& text) { return text.size() >= 2 && text.compare(text.size() - 2, 2, "BC") == 0; }

// Taking long long lets the %lld forms fit fields of any of the integer types used here. The three
// arguments are fixed, so a format that needs fewer must still consume the rest.
std::string Printed(const char* format, long long a, long long b, long long c)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The reference readers: the cell up to its first NUL, read with sscanf.
Outcome ReferenceTimestamp(const std::string& cell)
{
    // Going through c_str() ends the text at its first NUL, so a BC behind a NUL does not turn the
    // year negative.
    const std::string text = cell.c_str();
    long long year = 0;
    unsigned short month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char fraction[20] = {};
    // The widths decide where a field ends, and %5lld counts the sign. "10000-01-01 ..." gives the
    // year 10000, which fails the range check below with 22008. "-10000-01-01 ..." gives -1000,
    // then meets a 0 where the dash should be, and fails with 22007.
    const int fields =
        std::sscanf(text.c_str(), "%5lld-%2hu-%2hu %2hu:%2hu:%2hu.%19s", &year, &month, &day, &hour, &minute, &second,
                    fraction);
    // An empty or all-blank text ends before the first conversion. The parameter is then the errno
    // message, which is predictable because Reference puts a known value in errno beforehand.
    if (fields == EOF) {
        return Failure("22007", std::strerror(errno));
    }
    // Six fields reach the seconds; the fraction is a seventh and may be missing. A date alone
    // stops at three and fails.
    if (fields <= 5) {
        return Failure("22007", text);
    }
    // The era is applied before the range check, so "0044-03-15 12:00:00 BC" becomes year -44.
    if (EndsWithBC(text)) {
        year = -year;
    }
    if (year < -9999 || year > 9999) {
        return Failure("22008", text);
    }
    uint64_t nanoseconds = 0;
    int digits = 0;
    // Stops at the first character that is no digit, so a zone after the fraction ("5+02") is left
    // out. The array holds at most 19 digits, and even nineteen nines fit in 64 bits.
    for (; fraction[digits] >= '0' && fraction[digits] <= '9'; ++digits) {
        nanoseconds = nanoseconds * 10 + static_cast<uint64_t>(fraction[digits] - '0');
    }
    // Scales to nanoseconds: ".5" is the number 5 after one digit and is multiplied by ten eight
    // more times, giving 500000000.
    for (; digits < 9; ++digits) {
        nanoseconds *= 10;
    }
    return {"", "", {static_cast<int16_t>(year), month, day, hour, minute, second, static_cast<uint32_t>(nanoseconds)},
            ""};
}

Outcome ReferenceDate(const std::string& cell)
{
    const std::string text = cell.c_str();
    long long year = 0;
    unsigned short month = 0, day = 0;
    // EOF is negative and so falls under this test too: an empty text reports itself as the
    // parameter, unlike in the timestamp reader. Whatever follows the day is ignored apart from a
    // closing BC, so a full timestamp reads as its date.
    if (std::sscanf(text.c_str(), "%5lld-%2hu-%2hu", &year, &month, &day) < 3) {
        return Failure("22007", text);
    }
    if (EndsWithBC(text)) {
        year = -year;
    }
    if (year < -9999 || year > 9999) {
        return Failure("22008", text);
    }
    return {"", "", {static_cast<int16_t>(year), month, day}, ""};
}

// A fraction after HH:MM:SS is part of the value.
Outcome ReferenceTime(const std::string& cell)
{
    const std::string whole = cell.c_str();
    // The clock is judged on the first eight characters alone, and they are also what an error
    // reports: a cell starting "2015-06-01" fails with "2015-06-".
    const std::string text = whole.substr(0, 8);
    unsigned short hour = 0, minute = 0, second = 0;
    int consumed = 0;
    // %n stores how many characters were read and does not add to the returned count. Comparing it
    // with the length refuses trailing characters within the first eight, while a short "1:2:3"
    // passes with all five consumed.
    if (std::sscanf(text.c_str(), "%2hu:%2hu:%2hu%n", &hour, &minute, &second, &consumed) < 3 ||
        static_cast<size_t>(consumed) != text.size()) {
        return Failure("22007", text);
    }
    uint64_t nanoseconds = 0;
    // A dot counts only directly after eight characters of clock. "12:34:56.789" gives 789000000,
    // while the zone in "12:34:56+02" is ignored.
    if (whole.size() > 8 && whole[8] == '.') {
        int digits = 0;
        for (size_t at = 9; at < whole.size() && whole[at] >= '0' && whole[at] <= '9'; ++at, ++digits) {
            nanoseconds = nanoseconds * 10 + static_cast<uint64_t>(whole[at] - '0');
        }
        for (; digits < 9; ++digits) {
            nanoseconds *= 10;
        }
    }
    return {"", "", {hour, minute, second, static_cast<uint32_t>(nanoseconds)}, ""};
}

// The reference writers.
std::string ReferenceTimestampText(const Kit::TDWTimestamp& value)
{
    // Widened to int before the sign is dropped, since 32768, the magnitude of the lowest year,
    // does not fit in int16_t.
    const int year = value.Year;
    char dateTime[64];
    std::snprintf(dateTime, sizeof dateTime, "%04d-%02u-%02u %02u:%02u:%02u", year < 0 ? -year : year, value.Month,
                  value.Day, value.Hour, value.Minute, value.Second);
    const std::string era = year < 0 ? " BC" : "";
    // The fraction is left out only when it is exactly zero. 999 nanoseconds still write
    // ".000000", because the test comes before the division.
    if (value.Fraction == 0) {
        return dateTime + era;
    }
    char text[80];
    // The division cuts and does not round: 123456789 becomes ".123456". %06u is a minimum width,
    // so a fraction of 4294967295 writes seven digits.
    std::snprintf(text, sizeof text, "%s.%06u", dateTime, value.Fraction / 1000);
    return text + era;
}

Outcome ReferenceDateText(const Kit::TDWDate& value)
{
    const int year = value.Year;
    // The month is checked before it is used to look up the number of days, so GetNumberDays is
    // asked about months 1 to 12 only. Year 0 is accepted and written as 0000.
    if (year < -9999 || year > 9999 || value.Month < 1 || value.Month > 12 || value.Day < 1 ||
        value.Day > Kit::TDWDate::GetNumberDays(year, value.Month)) {
        // The error names the fields without padding: February 29 of 2023 reports "2023-2-29".
        return Failure("22007", Printed("%lld-%lld-%lld", year, value.Month, value.Day));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u%s", year < 0 ? -year : year, value.Month, value.Day,
                  year < 0 ? " BC" : "");
    return {"", "", {}, text};
}

// 24:00:00 is the end of a day; a fraction is written as a timestamp's is.
Outcome ReferenceTimeText(const Kit::TDWTime& value)
{
    const bool endOfDay = value.Hour == 24 && value.Minute == 0 && value.Second == 0 && value.Fraction == 0;
    // Seconds may run to 61, so 23:59:61 is written. Hour 24 passes only with every other field
    // zero.
    if ((value.Hour > 23 && !endOfDay) || value.Minute > 59 || value.Second > 61) {
        return Failure("22007", Printed("%lld:%lld:%lld", value.Hour, value.Minute, value.Second));
    }
    const std::string clock = Printed("%02lld:%02lld:%02lld", value.Hour, value.Minute, value.Second);
    // Printed always passes three numbers. A zero under %.0lld prints no characters, so the last
    // two conversions use up their arguments and only the fraction appears.
    return {"", "", {}, value.Fraction == 0 ? clock : clock + Printed(".%06lld%.0lld%.0lld", value.Fraction / 1000, 0, 0)};
}

Outcome Caught(const Kit::ErrorException& error)
{
    // at(0) throws if an error carries no parameter, so such an error fails the test instead of
    // reading past the end.
    return Failure(error.GetSqlState().c_str(), error.GetMessageParams().at(0).GetAsAnsiString());
}

// The driver's readers and writers, through the value classes as a result set uses them: a
// cell fetched, then read as a C structure.
Outcome Read(int16_t type, const std::string& cell)
{
    Column column(type);
    try {
        // Gives errno the same known value that Reference sets, so that a message built from errno
        // is equal on both sides.
        errno = EDOM;
        // Fetching and reading share the try block, so an error from either step becomes the
        // outcome.
        column.Fetch(cell);
        if (type == SQL_TYPE_DATE) {
            const auto& date = column.Binary<Kit::TDWDate>();
            return {"", "", {date.Year, date.Month, date.Day}, ""};
        }
        if (type == SQL_TYPE_TIME) {
            const auto& time = column.Binary<Kit::TDWTime>();
            return {"", "", {time.Hour, time.Minute, time.Second, time.Fraction}, ""};
        }
        const auto& stamp = column.Binary<Kit::TDWTimestamp>();
        return {"", "", {stamp.Year, stamp.Month, stamp.Day, stamp.Hour, stamp.Minute, stamp.Second, stamp.Fraction},
                ""};
    } catch (const Kit::ErrorException& error) {
        return Caught(error);
    }
}

Outcome Reference(int16_t type, const std::string& cell)
{
    // Set again here because the driver's read, which may run first, can leave another value in
    // errno.
    errno = EDOM;
    return type == SQL_TYPE_DATE ? ReferenceDate(cell) : type == SQL_TYPE_TIME ? ReferenceTime(cell)
                                                                                  : ReferenceTimestamp(cell);
}

template <typename Binary>
Outcome Written(int16_t type, const Binary& value)
{
    Column column(type);
    // The value goes straight into the column's buffer without a cell, so a reader cannot refuse
    // or change it before the writer sees it.
    column.Binary<Binary>() = value;
    try {
        return {"", "", {}, column.Text()};
    } catch (const Kit::ErrorException& error) {
        return Caught(error);
    }
}

// Every cell is read as each of these types, so a text is also tried against the types it was not
// written for.
constexpr int16_t DATE_TIME_TYPES[] = {SQL_TYPE_DATE, SQL_TYPE_TIME, SQL_TYPE_TIMESTAMP};

} // namespace

TEST(DateTimeTextTest, ReadersMatchTheScanfFormsOnEdgeTexts)
{
    // The last two cells are built with a length to keep the characters after their NUL. The plain
    // literal with a NUL before them ends there and is simply "2015-06-01". Signs are accepted by
    // the unsigned forms as well: the hour of "-1:00:00" reads as 65535.
    const std::string cells[] = {
        // Leap days, the first and last years, years out of range, eras and signs.
        "2024-02-29 23:59:59", "2023-02-29 00:00:00", "0001-01-01 00:00:00", "9999-12-31 23:59:59.999999",
        "10000-01-01 00:00:00", "-9999-01-01 00:00:00", "-10000-01-01 00:00:00", "0044-03-15 12:00:00 BC",
        "0044-03-15 BC", "0001-01-01 00:00:00.5 BC", "-0-01-01 00:00:00", "-0000-01-01", "+2020-01-01 00:00:00",
        "2020--1-01 00:00:00", "2020-01-+1", "020200-01-01 00:00:00",
        // Fractions of every width, zones after them, white space and short fields.
        "2015-06-01 12:30:45.", "2015-06-01 12:30:45.0", "2015-06-01 12:30:45.1", "2015-06-01 12:30:45.12",
        "2015-06-01 12:30:45.123", "2015-06-01 12:30:45.1234", "2015-06-01 12:30:45.12345",
        "2015-06-01 12:30:45.123456", "2015-06-01 12:30:45.123456789", "2015-06-01 12:30:45.1234567891",
        "2015-06-01 12:30:45.9999999999999999999", "2015-06-01 12:30:45.99999999999999999999",
        "2015-06-01 12:30:45.5+02", "2015-06-01 12:30:45+02", "2015-06-01 12:30:45. 5", "2015-06-01 12:30:45.x5",
        "2015-06-01 12:30", "2015-06-01T12:30:45", "2015-06-0112:30:45", " 2015-6-1  1:2:3", "1:2:3",
        "12:34:56.789", " 1:02:03", "1:2", "24:00:00", "-1:00:00", "12:34:56+02",
        // What the server writes for the types' special values, and texts that are no date at all.
        "infinity", "-infinity", "NaN", "", "   ", "-", "+", "allballs", "2015-06-01\0 12:30:45",
        std::string("2015-06-01 12:30:45\0BC", 22), std::string("12:3\0:45", 8)};
    for (int16_t type : DATE_TIME_TYPES) {
        for (const std::string& cell : cells) {
            EXPECT_EQ(Read(type, cell), Reference(type, cell)) << type << " '" << cell << "'";
        }
    }
}

TEST(DateTimeTextTest, ReadersMatchTheScanfFormsOnArbitraryTexts)
{
    // Short texts over the characters the forms react to, so that every branch is reached often.
    const char alphabet[] = "0123456789---::.. +\tBC\0x";
    // The seed is fixed, so each run goes through the same texts and a failure can be repeated.
    std::mt19937 random(23);
    // Repeated characters in the alphabet are drawn more often. It also contains a NUL, so its
    // size comes from sizeof; subtracting 2 makes the final x the last index and leaves out the
    // terminator.
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<int> length(0, 28);
    for (int round = 0; round < 20000; ++round) {
        std::string cell;
        for (int count = length(random); count > 0; --count) {
            cell += alphabet[pick(random)];
        }
        // Half of them start as a real timestamp, so that the later fields are reached.
        if (round % 2 == 0) {
            // Up to nine arbitrary characters follow the 19 of the timestamp. One character
            // anywhere is then replaced, which may break a field or a separator. The cell is never
            // empty here, so the modulus is not zero.
            cell = "2015-06-01 12:30:45" + cell.substr(0, cell.size() / 3);
            cell.replace(random() % cell.size(), 1, 1, alphabet[pick(random)]);
        }
        for (int16_t type : DATE_TIME_TYPES) {
            // A fatal assertion stops at the first difference, where thousands of rounds could
            // otherwise repeat it.
            ASSERT_EQ(Read(type, cell), Reference(type, cell)) << type << " '" << cell << "'";
        }
    }
}

TEST(DateTimeTextTest, WritersMatchThePrintfForms)
{
    // Timestamps are written without a range check, so the extreme values are formatted as they
    // are. Year -44 with half a second gives "0044-03-15 12:00:00.500000 BC".
    const Kit::TDWTimestamp stamps[] = {
        {2024, 2, 29, 23, 59, 59, 999999999}, {1, 1, 1, 0, 0, 0, 0}, {9999, 12, 31, 23, 59, 59, 1},
        {-44, 3, 15, 12, 0, 0, 500000000},    {0, 1, 1, 0, 0, 0, 1000}, {-32768, 65535, 65535, 65535, 65535, 65535, 4294967295u},
        {2015, 6, 1, 12, 30, 45, 123456789},  {32767, 0, 0, 0, 0, 0, 999}};
    for (const Kit::TDWTimestamp& stamp : stamps) {
        // Only the text is compared, but an error would still show, since a failed outcome has an
        // empty text and the reference never does.
        EXPECT_EQ(Written(SQL_TYPE_TIMESTAMP, stamp).text, ReferenceTimestampText(stamp)) << stamp.Year;
    }
    const Kit::TDWDate dates[] = {{2024, 2, 29}, {2023, 2, 29}, {1, 1, 1},    {9999, 12, 31}, {-44, 3, 15},
                                  {0, 1, 1},     {10000, 1, 1}, {2016, 13, 1}, {2016, 4, 0}};
    for (const Kit::TDWDate& date : dates) {
        // The whole outcome is compared, so for the invalid dates the SQLSTATE and the reported
        // parameter must agree too.
        EXPECT_EQ(Written(SQL_TYPE_DATE, date), ReferenceDateText(date)) << date.Year << "-" << date.Month;
    }
    // Covers a leap second with a fraction too small to show ("23:59:61.000000"), the end of the
    // day, and a minute of 60, which must fail with "1:60:0".
    const Kit::TDWTime times[] = {{0, 0, 0, 0}, {23, 59, 61, 5}, {24, 0, 0, 0}, {9, 5, 3, 0}, {1, 60, 0, 0}};
    for (const Kit::TDWTime& time : times) {
        EXPECT_EQ(Written(SQL_TYPE_TIME, time), ReferenceTimeText(time)) << time.Hour;
    }
}
