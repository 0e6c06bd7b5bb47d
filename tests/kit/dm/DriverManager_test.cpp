// The kit through a real driver manager, with the mock driver: this file is built twice, once
// linked with unixODBC (UTF-16 wide calls) and once with iODBC (UCS-4 wide calls).

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cstdlib>
#include <string>

#include "../support/TempFolder.h"

namespace {

#if KIT_DM_IODBC
using DmChar = char32_t;
#else
using DmChar = char16_t;
#endif
using DmString = std::basic_string<DmChar>;

// The wide unit of this driver manager, from UTF-8 (test texts are BMP or paired).
DmString Wide(const std::string& utf8)
{
    // Decodes one code point per turn and appends it as one or two units. The text must be
    // well-formed UTF-8, because the continuation bytes are read without a check against the end.
    DmString out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells how many continuation bytes follow: below 0x80 none, below 0xE0 one,
        // below 0xF0 two, otherwise three.
        const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        // The mask strips the length bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes. For C3 BC it leaves 3, and the loop makes (3 << 6) | 0x3C =
        // 0xFC.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += 1 + extra;
        // Above the BMP a 16-bit unit needs a surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // which gives 0xD83D and 0xDE00. With 32-bit units the code point goes out whole.
        if (sizeof(DmChar) == 2 && cp >= 0x10000) {
            out += static_cast<DmChar>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<DmChar>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<DmChar>(cp);
        }
    }
    return out;
}

SQLWCHAR* W(DmString& text)
{
    // The pointer aims into the caller's string, so the string must outlive the call and stay
    // unchanged meanwhile. data() is null-terminated, which lets callers pass SQL_NTS.
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

// odbcinst.ini and odbc.ini in a temporary folder, named to both driver managers.
class OdbcFiles : public ::testing::Environment {
public:
    // Runs before the first test of the program, so the variables are in place before a driver
    // manager is asked for a connection.
    void SetUp() override
    {
        // The section name KitMock is what the odbc.ini entries and the DRIVER={KitMock} strings
        // of the tests refer to.
        const std::string driver = std::string("[KitMock]\nDriver=") + KIT_MOCK_DRIVER + "\n";
        m_folder.Write("odbcinst.ini", driver);
        // MockDSN carries both keys, while NoDatabase leaves out Database so that a test can see
        // the connection refused for it.
        m_folder.Write("odbc.ini", "[MockDSN]\nDriver=KitMock\nDatabase=sales\nServer=dsnhost\n\n"
                                   "[NoDatabase]\nDriver=KitMock\nServer=dsnhost\n");
#if KIT_DM_IODBC
        // iODBC is given the full path of each of the two files, where unixODBC below gets a
        // folder.
        setenv("ODBCINI", (m_folder.Path() + "/odbc.ini").c_str(), 1);
        setenv("ODBCINSTINI", (m_folder.Path() + "/odbcinst.ini").c_str(), 1);
#else
        // unixODBC reads both files from this folder (and ODBCINSTINI as a bare file name), and
        // creates the user's odbc.ini, which it finds in the password database's home without ODBCINI
        setenv("ODBCSYSINI", m_folder.Path().c_str(), 1);
        setenv("ODBCINI", (m_folder.Path() + "/user_odbc.ini").c_str(), 1);
#endif
        setenv("HOME", m_folder.Path().c_str(), 1);  // no user files of the machine's
        setenv("KITMOCKINI", (m_folder.Path() + "/kitmock.ini").c_str(), 1);
    }

private:
    // A member, so that the folder lasts as long as the environment and the files stay there while
    // tests connect.
    TempFolder m_folder;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it, so nothing here may free it. Tests elsewhere in the same program that
// connect to MockDSN depend on this registration too.
const auto* const g_files = ::testing::AddGlobalTestEnvironment(new OdbcFiles);

// The first diagnostic record of a handle; the fields keep these empty defaults when there is no
// record.
struct Diag {
    std::string state;
    SQLINTEGER native = 0;
    std::string text;
};

Diag FirstDiag(SQLSMALLINT type, SQLHANDLE handle)
{
    // Five characters of SQLSTATE and the terminator.
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    Diag d;
    SQLSMALLINT length = 0;
    // Reads record 1 alone. Without a record the call does not succeed and the empty Diag goes
    // back, so a comparison with an expected state fails visibly.
    if (SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &d.native, text, sizeof(text), &length))) {
        d.state = reinterpret_cast<char*>(state);
        d.text = reinterpret_cast<char*>(text);
    }
    return d;
}

// Gives each test its own environment and an allocated but unconnected connection handle; the
// tests connect themselves because the way of connecting is what many of them examine.
class DriverManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env)));
        // The ODBC version has to be declared before a connection handle can be allocated on the
        // environment. The integer travels in the pointer argument itself.
        ASSERT_TRUE(SQL_SUCCEEDED(
            SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc)));
    }

    void TearDown() override
    {
        // A connected handle cannot be freed, so the disconnect comes first, and the environment
        // goes last because the connection belongs to it. The results are ignored since some tests
        // end without a connection.
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    SQLRETURN DriverConnect(const std::string& text, std::string* out = nullptr)
    {
        SQLCHAR buffer[1024] = {};
        SQLSMALLINT length = 0;
        // The ODBC call takes a non-const pointer, hence a modifiable copy of the caller's text.
        std::string in = text;
        const SQLRETURN rc = SQLDriverConnect(m_dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS,
                                              buffer, sizeof(buffer), &length, SQL_DRIVER_NOPROMPT);
        // Copied whatever the return code; the buffer starts zeroed, so it is a valid string even
        // if nothing was written.
        if (out != nullptr)
            *out = reinterpret_cast<char*>(buffer);
        return rc;
    }

    std::string InfoText(SQLUSMALLINT type)
    {
        SQLCHAR buffer[256] = {};
        SQLSMALLINT length = 0;
        // A failed call is reported without leaving the function, since GoogleTest's ASSERT macros
        // cannot be used where a value is returned.
        EXPECT_EQ(SQL_SUCCESS, SQLGetInfo(m_dbc, type, buffer, sizeof(buffer), &length));
        return reinterpret_cast<char*>(buffer);
    }

    // Null from the start, so TearDown has defined values to pass when SetUp stops halfway.
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
};

TEST_F(DriverManagerTest, ConnectsWithTheDataSourceOfOdbcIni)
{
    std::string dsn = "MockDSN";
    // No user name or password is passed; the server and database come from the MockDSN entry.
    ASSERT_EQ(SQL_SUCCESS, SQLConnect(m_dbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS, nullptr, 0, nullptr, 0))
        << FirstDiag(SQL_HANDLE_DBC, m_dbc).text;
    EXPECT_EQ("dsnhost", InfoText(SQL_SERVER_NAME));
    EXPECT_EQ("MockDSN", InfoText(SQL_DATA_SOURCE_NAME));
}

TEST_F(DriverManagerTest, ConnectionStringKeysWinOverTheDataSourceEntry)
{
    std::string out;
    // Braces let the value hold a semicolon, and a doubled closing brace stands for one. Of the
    // three at the end, two make the character and the last closes the value, giving "host;with
    // braces}".
    ASSERT_EQ(SQL_SUCCESS, DriverConnect("DSN=MockDSN;Server={host;with braces}}}", &out))
        << FirstDiag(SQL_HANDLE_DBC, m_dbc).text;
    EXPECT_EQ("host;with braces}", InfoText(SQL_SERVER_NAME));
    // the completed string keeps the quoting and adds the entry's keys
    EXPECT_NE(std::string::npos, out.find("Server={host;with braces}}}")) << out;
    EXPECT_NE(std::string::npos, out.find("Database=sales")) << out;
}

TEST_F(DriverManagerTest, ConnectsWithoutDataSourceThroughTheDriverKeyword)
{
    std::string out;
    // Without a DSN there is no entry to fill in missing keys, so the string has to name Database
    // and Server itself.
    ASSERT_EQ(SQL_SUCCESS, DriverConnect("DRIVER={KitMock};Database=d1;Server=s1", &out))
        << FirstDiag(SQL_HANDLE_DBC, m_dbc).text;
    EXPECT_EQ("s1", InfoText(SQL_SERVER_NAME));
    EXPECT_NE(std::string::npos, out.find("Database=d1")) << out;
}

TEST_F(DriverManagerTest, MissingRequiredKeyFailsWithItsName)
{
    ASSERT_EQ(SQL_ERROR, DriverConnect("DSN=NoDatabase"));
    const Diag d = FirstDiag(SQL_HANDLE_DBC, m_dbc);
    EXPECT_EQ("28000", d.state);
    // The key's name is looked for with its quotes, so the word turning up elsewhere in the
    // message would not satisfy the test.
    EXPECT_NE(std::string::npos, d.text.find("\"Database\"")) << d.text;
    EXPECT_NE(std::string::npos, d.text.find("[Mock][ODBC]")) << d.text;
}

TEST_F(DriverManagerTest, UnknownKeyIsAWarningAndTheConnectionProceeds)
{
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO, DriverConnect("DRIVER={KitMock};Database=d;Server=s;Colour=blue"));
    if (KIT_DM_IODBC)
        GTEST_SKIP() << "iODBC makes further calls after connecting, which clear the warning's record";
    const Diag d = FirstDiag(SQL_HANDLE_DBC, m_dbc);
    EXPECT_EQ("01S00", d.state);
    EXPECT_EQ(10101, d.native);
    EXPECT_NE(std::string::npos, d.text.find("Colour")) << d.text;
}

TEST_F(DriverManagerTest, UnknownAttributeIsHY092AndCustomAttributesReachTheDriver)
{
    ASSERT_TRUE(SQL_SUCCEEDED(DriverConnect("DSN=MockDSN")));
    // The driver has to refuse the unknown number on setting as well as on reading, and each
    // refusal must leave its own record.
    EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(m_dbc, 31999, reinterpret_cast<SQLPOINTER>(1), 0));
    EXPECT_EQ("HY092", FirstDiag(SQL_HANDLE_DBC, m_dbc).state);
    SQLUINTEGER number = 0;
    EXPECT_EQ(SQL_ERROR, SQLGetConnectAttr(m_dbc, 31999, &number, 0, nullptr));
    EXPECT_EQ("HY092", FirstDiag(SQL_HANDLE_DBC, m_dbc).state);

    // The value 42 is passed in the pointer argument and read back through a real pointer, which
    // shows that it was stored behind the driver manager.
    ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(m_dbc, 30001, reinterpret_cast<SQLPOINTER>(42), 0));
    ASSERT_EQ(SQL_SUCCESS, SQLGetConnectAttr(m_dbc, 30001, &number, 0, nullptr));
    EXPECT_EQ(42u, number);
}

TEST_F(DriverManagerTest, GetInfoTruncatesTextWith01004)
{
    ASSERT_TRUE(SQL_SUCCEEDED(DriverConnect("DSN=MockDSN")));
    // Room for four characters and the terminator, so the 13-character name is cut to "Mock".
    SQLCHAR buffer[5] = {};
    SQLSMALLINT length = 0;
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetInfo(m_dbc, SQL_DBMS_NAME, buffer, sizeof(buffer), &length));
    EXPECT_STREQ("Mock", reinterpret_cast<char*>(buffer));
    if (!KIT_DM_IODBC) {  // iODBC reports the length of what it copied instead
        EXPECT_EQ(13, length);  // the whole text's length
    }
    EXPECT_EQ("01004", FirstDiag(SQL_HANDLE_DBC, m_dbc).state);
}

TEST_F(DriverManagerTest, WideCallsUseTheDriverManagersUnit)
{
    // a non-ASCII server name, with a character outside the BMP
    DmString in = Wide("DRIVER={KitMock};Database=d;Server=Z\xC3\xBCrich\xF0\x9F\x98\x80");
    SQLWCHAR out[256] = {};
    SQLSMALLINT outLength = 0;
    // The capacity passed is 256 for two-byte units and 128 for four-byte units.
    ASSERT_EQ(SQL_SUCCESS, SQLDriverConnectW(m_dbc, nullptr, W(in), SQL_NTS, out, 256 / (sizeof(DmChar) / 2),
                                             &outLength, SQL_DRIVER_NOPROMPT));
    // The braces around KitMock are gone in the completed string, because that value needs no
    // quoting.
    EXPECT_EQ(Wide("DRIVER=KitMock;Database=d;Server=Z\xC3\xBCrich\xF0\x9F\x98\x80"), DmString(reinterpret_cast<DmChar*>(out)));
    if (!KIT_DM_IODBC) {  // iODBC scales the driver's count once more
        EXPECT_EQ(DmString(reinterpret_cast<DmChar*>(out)).size(), static_cast<std::size_t>(outLength));
    }

    DmChar name[64] = {};
    SQLSMALLINT bytes = 0;
    // Here the buffer size and the returned length are in bytes, unlike the character counts of
    // SQLDriverConnectW above. In UTF-16 the name is 8 units, 16 bytes, as the last character
    // takes two.
    ASSERT_EQ(SQL_SUCCESS, SQLGetInfoW(m_dbc, SQL_SERVER_NAME, name, sizeof(name), &bytes));
    EXPECT_EQ(Wide("Z\xC3\xBCrich\xF0\x9F\x98\x80"), DmString(name));
    if (!KIT_DM_IODBC) {  // iODBC scales the driver's byte count once more
        EXPECT_EQ(Wide("Z\xC3\xBCrich\xF0\x9F\x98\x80").size() * sizeof(DmChar), static_cast<std::size_t>(bytes));
    }

    // truncation counts bytes and keeps whole characters
    DmChar small[3] = {};
    // Three units hold two characters and the terminator, so "Z" and the u-umlaut arrive and the
    // rest is cut.
    ASSERT_EQ(SQL_SUCCESS_WITH_INFO, SQLGetInfoW(m_dbc, SQL_SERVER_NAME, small, sizeof(small), &bytes));
    EXPECT_EQ(Wide("Z\xC3\xBC"), DmString(small));

    DmChar state[6] = {};
    DmChar text[256] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT textLength = 0;
    // The size of the message buffer counts characters here, not bytes, so 256 is the length of
    // the array.
    ASSERT_EQ(SQL_SUCCESS, SQLGetDiagRecW(SQL_HANDLE_DBC, m_dbc, 1, reinterpret_cast<SQLWCHAR*>(state), &native,
                                          reinterpret_cast<SQLWCHAR*>(text), 256, &textLength));
    EXPECT_EQ(Wide("01004"), DmString(state));
    // The driver manager may put its own prefix before the driver's message, so the comparison
    // starts at "[Mock]".
    EXPECT_EQ(Wide("[Mock][ODBC] String data, right truncated"), DmString(text).substr(DmString(text).find(Wide("[Mock]"))));
}

TEST_F(DriverManagerTest, ExceptionsInTheDriverBecomeDiagnostics)
{
    // Each failed attempt leaves the handle allocated and unconnected, which is why the same
    // handle can be tried again below.
    ASSERT_EQ(SQL_ERROR, DriverConnect("DRIVER={KitMock};Database=explode;Server=s"));
    Diag d = FirstDiag(SQL_HANDLE_DBC, m_dbc);
    EXPECT_EQ("HY000", d.state);
    EXPECT_NE(std::string::npos, d.text.find("the mock exploded")) << d.text;

    ASSERT_EQ(SQL_ERROR, DriverConnect("DRIVER={KitMock};Database=nomem;Server=s"));
    EXPECT_EQ("HY001", FirstDiag(SQL_HANDLE_DBC, m_dbc).state);

    // the handle is still usable
    EXPECT_TRUE(SQL_SUCCEEDED(DriverConnect("DSN=MockDSN")));
}

TEST_F(DriverManagerTest, CallInTheWrongStateIsAFunctionSequenceError)
{
    ASSERT_TRUE(SQL_SUCCEEDED(DriverConnect("DSN=MockDSN")));
    // The statement is freed by the test itself, before TearDown disconnects.
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    ASSERT_EQ(SQL_SUCCESS, SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt)) << FirstDiag(SQL_HANDLE_DBC, m_dbc).text;
    // the driver manager may catch it before the kit does; iODBC names it in ODBC 2 form
    EXPECT_EQ(SQL_ERROR, SQLExecute(stmt));
    EXPECT_EQ(KIT_DM_IODBC ? "S1010" : "HY010", FirstDiag(SQL_HANDLE_STMT, stmt).state);
    // an attribute the kit refuses while connected
    EXPECT_EQ(SQL_ERROR, SQLSetConnectAttr(m_dbc, SQL_ATTR_PACKET_SIZE, reinterpret_cast<SQLPOINTER>(4096), 0));
    EXPECT_EQ("HY011", FirstDiag(SQL_HANDLE_DBC, m_dbc).state);
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, stmt));
}

} // namespace
