#include "OdbcIniReader.h"

#include "../kit/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Kestova::OdbcIniReader;

const std::time_t T0 = 1000000;

// Every variable the search looks at, set for one test (unset when null).
struct SearchEnv {
    SearchEnv(const char* odbcIni, const char* odbcSysIni, const char* home, const char* odbcSearch = nullptr)
        : m_odbcIni("ODBCINI", odbcIni), m_odbcSysIni("ODBCSYSINI", odbcSysIni), m_home("HOME", home),
          m_odbcSearch("ODBCSEARCH", odbcSearch)
    {
    }
    ScopedEnv m_odbcIni, m_odbcSysIni, m_home, m_odbcSearch;
};

struct Answer {
    int result;
    std::string text;  // the bytes placed, NULs included
};

Answer Ask(OdbcIniReader& reader, const char* section, const char* key, const char* fileName, int length = 256,
           const char* defaultValue = "dflt", std::time_t now = T0)
{
    std::string buffer(static_cast<std::size_t>(length), '\x7f');
    const int result = reader.Read(section, key, defaultValue, buffer.data(), length, fileName, now);
    if (result < 0) {
        return {result, ""};
    }
    // a value ends at its NUL; a list at its final NUL
    const std::size_t end = (key != nullptr) ? static_cast<std::size_t>(result) : static_cast<std::size_t>(result) + 1;
    return {result, buffer.substr(0, end)};
}

class OdbcIniTest : public ::testing::Test {
protected:
    // A file of the test's folder with an odbc.ini name, so it is read directly.
    std::string Ini(const std::string& content, const std::string& name = "my_odbc.ini")
    {
        return m_folder.Write(name, content);
    }

    TempFolder m_folder;
    SearchEnv m_env{nullptr, nullptr, nullptr};
};

TEST_F(OdbcIniTest, FormatOfTheFile)
{
    struct Case {
        const char* content;
        const char* section;
        const char* key;
        int length;
        int result;
        const char* text;
    };
    const Case cases[] = {
        {"[mydsn]\ndatabase = sales # comment\n", "MyDSN", "Database", 256, 5, "sales"},
        {"[A]\nHost=h1\\\nh2\nPort=1\n", "A", "Host", 256, 4, "h1h2"},
        {"[A]\nHost=h1\\\nh2\nPort=1\n", "A", "Port", 256, 1, "1"},
        {"[A]\r\nk = v\r\n", "A", "k", 256, 1, "v"},
        {"[A]\nk=last line without newline", "A", "k", 256, 25, "last line without newline"},
        {"[A]\nk = a;b ;c\n", "A", "k", 256, 6, "a;b ;c"},
        {"[A]\n# k=x\n   ; k=y\n", "A", "k", 256, 4, "dflt"},
        {"[A]\nno equals sign\n = empty key\nk=v\n", "A", "k", 256, 1, "v"},
        {"[A]\n\n\n   \nk=\n", "A", "k", 256, 0, ""},
        {"[A   ]\nk=v\n", "A", "k", 256, 1, "v"},
        {"[ A]\nk=v\n", "A", "k", 256, 4, "dflt"},
        {"[A\nk=v\n", "A", "k", 256, 4, "dflt"},
        {"[A\nk=v\n", "A#", "k", 256, 1, "v"},
        {"  [A]\nk=v\n", "A", "k", 256, 4, "dflt"},
        {"k=outside\n[A]\n[B]\nk=v\n", "A", "k", 256, 4, "dflt"},
        {"[A]\nk=1\n[B]\nj=2\nk=3\n", "B", "K", 256, 1, "3"},
        {"[A]\nk=1\n[B]\nj=2\n", "B", "k", 256, 4, "dflt"},
        {"[A]\nk=first\nk=second\n", "a", "k", 256, 5, "first"},
        {"[A]\nk=first\n[a]\nk=second\n", "A", "k", 256, 5, "first"},
        {"[A]\nk=0123456789\n", "A", "k", 8, 7, "0123456"},
        {"[A]\nk=0123456\n", "A", "k", 8, 7, "0123456"},
        {"[A]\nk=v\n", "A", "missing", 3, 2, "df"},
        {"[A]\nk=v\n", "Missing", "k", 256, 4, "dflt"},
    };
    for (const Case& c : cases) {
        OdbcIniReader reader;
        const Answer answer = Ask(reader, c.section, c.key, Ini(c.content).c_str(), c.length);
        EXPECT_EQ(answer.result, c.result) << c.content;
        EXPECT_EQ(answer.text, c.text) << c.content;
    }
}

TEST_F(OdbcIniTest, LongLinesAndNamesAreCut)
{
    const std::string longValue(3000, 'v');
    const std::string content = "[A]\nk=" + longValue + "\nafter=1\n[" + std::string(1200, 's') + "]\nk=2\n";
    OdbcIniReader reader;
    const std::string file = Ini(content);
    EXPECT_EQ(Ask(reader, "A", "k", file.c_str(), 4096).text, std::string(1000, 'v'));
    EXPECT_EQ(Ask(reader, "A", "after", file.c_str()).text, "1");
    EXPECT_EQ(Ask(reader, std::string(1000, 's').c_str(), "k", file.c_str()).text, "2");
}

TEST_F(OdbcIniTest, ListsSectionsAndKeysAsFarAsTheyFit)
{
    struct Case {
        const char* section;
        int length;
        int result;
        std::string text;
    };
    const Case cases[] = {
        {nullptr, 256, 4, std::string("A\0B\0\0", 5)},
        {nullptr, 5, 4, std::string("A\0B\0\0", 5)},
        {nullptr, 4, 2, std::string("A\0\0", 3)},
        {"a", 256, 8, std::string("one\0two\0\0", 9)},
        {"A", 8, 4, std::string("one\0\0", 5)},
        {"B", 256, 0, std::string("\0", 1)},
        {"C", 256, 0, std::string("\0", 1)},
    };
    const std::string file = Ini("[A]\none=1\ntwo=2\n[B]\n");
    for (const Case& c : cases) {
        OdbcIniReader reader;
        const Answer answer = Ask(reader, c.section, nullptr, file.c_str(), c.length, nullptr);
        EXPECT_EQ(answer.result, c.result) << (c.section ? c.section : "null") << " " << c.length;
        EXPECT_EQ(answer.text, c.text) << (c.section ? c.section : "null") << " " << c.length;
    }
}

TEST_F(OdbcIniTest, RefusesWhatItCannotAnswer)
{
    const std::string file = Ini("[A]\nk=v\n");
    OdbcIniReader reader;
    char buffer[16];
    EXPECT_EQ(reader.Read("A", "k", "d", nullptr, 16, file.c_str(), T0), -1);
    EXPECT_EQ(reader.Read("A", "k", "d", buffer, 1, file.c_str(), T0), -1);
    EXPECT_EQ(reader.Read("A", "k", nullptr, buffer, 16, file.c_str(), T0), -1);
    EXPECT_EQ(reader.Read("A", "k", "d", buffer, 16, Ini("[A]\nk=v\n", "other.ini").c_str(), T0), -1);
    EXPECT_EQ(reader.Read("A", "k", "d", buffer, 16, "kestova.ini", T0 + 100), -1);
}

TEST_F(OdbcIniTest, SearchOrder)
{
    const std::string home = m_folder.Path() + "/home";
    const std::string sys = m_folder.Path() + "/sys";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(sys);
    const std::string named = m_folder.Write("named.ini", "[D]\nk=named\n");
    m_folder.Write("sys/odbc.ini", "[D]\nk=sys\n");
    m_folder.Write("home/.odbc.ini", "[D]\nk=home\n");
    const std::string missing = m_folder.Path() + "/missing.ini";
    const std::string absolute = Ini("[D]\nk=absolute\n");
    const std::string empty = m_folder.Path() + "/empty";
    std::filesystem::create_directories(empty);

    struct Case {
        const char* what;
        std::optional<std::string> odbcIni, odbcSysIni, home, odbcSearch;
        const char* fileName;
        const char* expected;  // null: -1
    };
    const Case cases[] = {
        {"ODBCINI first", named, sys, home, {}, nullptr, "named"},
        {"ODBCINI missing: no fallback", missing, sys, home, {}, nullptr, nullptr},
        {"ODBCSYSINI next", {}, sys, home, {}, nullptr, "sys"},
        {"ODBCSYSINI without odbc.ini: no fallback", {}, empty, home, {}, nullptr, nullptr},
        {"home file", {}, {}, home, {}, nullptr, "home"},
        {"a relative odbc.ini name searches", {}, {}, home, {}, "odbc.ini", "home"},
        {"user scope only", {}, {}, empty, std::string("ODBC_USER_DSN"), nullptr, nullptr},
        {"an absolute name is read directly", missing, {}, home, {}, absolute.c_str(), "absolute"},
        {"an absolute name that does not exist", named, {}, home, {}, "/nonexistent/odbc.ini", "dflt"},
    };
    for (const Case& c : cases) {
        auto value = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
        SearchEnv env(value(c.odbcIni), value(c.odbcSysIni), value(c.home), value(c.odbcSearch));
        OdbcIniReader reader;
        const Answer answer = Ask(reader, "D", "k", c.fileName);
        if (c.expected == nullptr) {
            EXPECT_EQ(answer.result, -1) << c.what;
        } else {
            EXPECT_EQ(answer.text, c.expected) << c.what;
        }
    }
}

TEST_F(OdbcIniTest, SystemScopeSkipsTheHomeFile)
{
    const std::string home = m_folder.Path();
    m_folder.Write(".odbc.ini", "[D]\nk=home\n");
    SearchEnv env(nullptr, nullptr, home.c_str(), "ODBC_SYSTEM_DSN");
    OdbcIniReader reader;
    EXPECT_NE(Ask(reader, "D", "k", nullptr).text, "home");
}

TEST_F(OdbcIniTest, KeepsTheParsedFileForTwentySeconds)
{
    const std::string file = Ini("[D]\nk=old\n");
    SearchEnv env(file.c_str(), nullptr, nullptr);
    OdbcIniReader reader;
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0).text, "old");
    Ini("[D]\nk=new\n");
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0 + 10).text, "old");
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0 + 20).text, "old");
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0 + 21).text, "new");
    // another absolute name is read at once; the same one is served from the cache
    const std::string other = Ini("[D]\nk=other\n", "other_odbc.ini");
    EXPECT_EQ(Ask(reader, "D", "k", other.c_str(), 256, "d", T0 + 22).text, "other");
    Ini("[D]\nk=changed\n", "other_odbc.ini");
    EXPECT_EQ(Ask(reader, "D", "k", other.c_str(), 256, "d", T0 + 23).text, "other");
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0 + 23).text, "other");
}

TEST_F(OdbcIniTest, AnEmptyFileIsNotKept)
{
    const std::string file = Ini("# nothing yet\n");
    SearchEnv env(file.c_str(), nullptr, nullptr);
    OdbcIniReader reader;
    EXPECT_EQ(Ask(reader, "D", "k", nullptr).text, "dflt");
    Ini("[D]\nk=v\n");
    EXPECT_EQ(Ask(reader, "D", "k", nullptr).text, "v");
}

} // namespace
