/*
 * Verifies how the reader finds odbc.ini files, parses them and answers requests for a value, a
 * list of keys or a list of sections. Tests write files to a temporary folder, set the environment
 * variables that steer the search, and send their requests mostly through one helper that returns
 * the result code with the bytes placed. The time is passed in as an argument, so cache expiry is
 * tested without waiting. A reader keeps what it has parsed, so table-driven tests create a new
 * one for each row.
 */
#include "OdbcIniReader.h"

#include "../kit/support/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using Kestova::OdbcIniReader;

// An arbitrary fixed clock; the cache tests add seconds to it.
const std::time_t T0 = 1000000;

// Every variable the search looks at, set for one test (unset when null).
struct SearchEnv {
    SearchEnv(const char* odbcIni, const char* odbcSysIni, const char* home, const char* odbcSearch = nullptr,
              const char* sysOdbcIni = nullptr)
        : m_odbcIni("ODBCINI", odbcIni), m_odbcSysIni("ODBCSYSINI", odbcSysIni), m_home("HOME", home),
          m_odbcSearch("ODBCSEARCH", odbcSearch), m_sysOdbcIni("SYSODBCINI", sysOdbcIni)
    {
    }
    // Members set their variables in this order and are destroyed in reverse. A second SearchEnv
    // inside a test overrides the one in the fixture for as long as it lives.
    ScopedEnv m_odbcIni, m_odbcSysIni, m_home, m_odbcSearch, m_sysOdbcIni;
};

// A negative result means the request was refused or no file was found, and the text is then
// empty. Otherwise the result counts the bytes placed, without the final NUL.
struct Answer {
    int result;
    std::string text;  // the bytes placed, NULs included
};

// A null key asks for the keys of a section, and a null section as well asks for the sections.
// Giving now a default of T0 means repeated calls happen at the same instant unless a test moves
// the clock.
Answer Ask(OdbcIniReader& reader, const char* section, const char* key, const char* fileName, int length = 256,
           const char* defaultValue = "dflt", std::time_t now = T0)
{
    // Filled with a byte that is not NUL, so positions the reader failed to write show up in the
    // comparison.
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
    // as ODBCSYSINI: keeps the machine's own files out of the search
    const std::string m_noSystemFiles = m_folder.Path() + "/no-system-files";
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
    // A # starts a comment even after a value, while a semicolon does so only at the start of a
    // line: "a;b ;c" survives whole. A backslash at the line end joins the next line, giving
    // "h1h2". Blanks are trimmed at the end of a section name but not at its start. Among
    // duplicate keys or sections the first wins. Values are cut to the buffer: with length 8,
    // "0123456789" gives seven characters and a NUL, and the default is cut the same way.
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
        // Each row writes the same path at the same T0, so a shared reader would answer from the
        // first row's cached content.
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
    // The buffer of 4096 is larger than the value, so the cut to 1000 characters comes from the
    // reader and not from the caller's length.
    EXPECT_EQ(Ask(reader, "A", "k", file.c_str(), 4096).text, std::string(1000, 'v'));
    // The rest of the overlong line must be skipped and not parsed as further lines, or the entry
    // after it would be lost.
    EXPECT_EQ(Ask(reader, "A", "after", file.c_str()).text, "1");
    // The section was written with 1200 characters and is found under its first 1000.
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
    // The list holds whole names only. "A\0B\0\0" needs five bytes, so length 4 drops B and
    // returns 2 for "A\0". Likewise "one" and "two" need nine, and length 8 leaves just "one". An
    // empty section and an unknown one look alike: result 0 and a single NUL. The explicit string
    // lengths keep the embedded NULs.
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
        // A null default is accepted for lists; the next test shows that it is refused when a
        // value is requested.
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
    // Refused in turn: no buffer, a buffer with room for nothing but the NUL, and a null default
    // for a value.
    EXPECT_EQ(reader.Read("A", "k", "d", nullptr, 16, file.c_str(), T0), -1);
    EXPECT_EQ(reader.Read("A", "k", "d", buffer, 1, file.c_str(), T0), -1);
    EXPECT_EQ(reader.Read("A", "k", nullptr, buffer, 16, file.c_str(), T0), -1);
    // The file exists and holds the entry, but its name does not end in odbc.ini, so the reader
    // declines it. The relative name in the next check is declined as well, at a time when
    // anything cached has expired.
    EXPECT_EQ(reader.Read("A", "k", "d", buffer, 16, Ini("[A]\nk=v\n", "other.ini").c_str(), T0), -1);
    EXPECT_EQ(reader.Read("A", "k", "d", buffer, 16, "kestova.ini", T0 + 100), -1);
}

// The user's and the system's files apart, as a machine has them.
class OdbcIniFilesTest : public OdbcIniTest {
protected:
    // Without a file name only the folder is made; with a name but no content an empty file is
    // created. Both variants are used by the members below.
    std::string Folder(const std::string& name, const std::string& file = "", const std::string& content = "")
    {
        std::filesystem::create_directories(m_folder.Path() + "/" + name);
        if (!file.empty()) {
            m_folder.Write(name + "/" + file, content);
        }
        return m_folder.Path() + "/" + name;
    }

    // a stray key before the first section, a section only here, and one the user's file has too
    const std::string m_sys = Folder("sys", "odbc.ini", "stray=1\n[D]\nk=sys\nonly=sys\n[S]\nk=sys\n");
    const std::string m_home = Folder("home", ".odbc.ini", "[D]\nk=home\n[U]\nk=home\n");
    // unixODBC creates an empty user file on its first look-up
    const std::string m_emptyHome = Folder("emptyhome", ".odbc.ini");
    const std::string m_unrelated = Folder("unrelated", "odbc.ini", "[Other]\nk=other\n");
    // The folder exists but has no odbc.ini in it, which differs from a file that exists and is
    // empty.
    const std::string m_noFiles = Folder("nofiles");
};

TEST_F(OdbcIniFilesTest, SearchOrder)
{
    // Not an odbc.ini name, yet it is read, because it is reached through ODBCINI and not passed
    // as a file name.
    const std::string named = m_folder.Write("named.ini", "[D]\nk=named\n");
    const std::string emptyFile = m_folder.Write("empty.ini", "");
    const std::string missing = m_folder.Path() + "/missing.ini";
    const std::string absolute = Ini("[D]\nk=absolute\n");
    const std::string sysFile = m_sys + "/odbc.ini";

    struct Case {
        const char* what;
        // An empty optional leaves the variable unset.
        std::optional<std::string> odbcIni, odbcSysIni, home, odbcSearch, sysOdbcIni;
        const char* fileName;
        const char* section;
        const char* key;
        const char* expected;  // null: -1
    };
    // The first file that has the section answers for it: D in the home file lacks "only", so the
    // default comes back although the system's D has it. The stray row matters because the home
    // file ends in section U, and parsing the system file next must not attach its leading key
    // there. With ODBCSYSINI set, the SYSODBCINI file is not consulted, even if the section is
    // missing. Finding no file at all gives -1, but an absolute name that does not exist gives the
    // default.
    const Case cases[] = {
        {"the user's file first", named, m_sys, m_home, {}, {}, nullptr, "D", "k", "named"},
        {"an empty user file hides nothing", emptyFile, m_sys, m_home, {}, {}, nullptr, "D", "k", "sys"},
        {"an empty home file hides nothing", {}, m_sys, m_emptyHome, {}, {}, nullptr, "D", "k", "sys"},
        {"ODBCINI missing: the system's file", missing, m_sys, m_home, {}, {}, nullptr, "D", "k", "sys"},
        {"a home data source with ODBCSYSINI set", {}, m_unrelated, m_home, {}, {}, nullptr, "D", "k", "home"},
        {"a section the user's file lacks", {}, m_sys, m_home, {}, {}, nullptr, "S", "k", "sys"},
        {"an entry comes from one file only", {}, m_sys, m_home, {}, {}, nullptr, "D", "only", "dflt"},
        {"a stray key joins no earlier section", {}, m_sys, m_home, {}, {}, nullptr, "U", "stray", "dflt"},
        {"iODBC's system file", {}, {}, m_emptyHome, {}, sysFile, nullptr, "D", "k", "sys"},
        {"ODBCSYSINI before iODBC's system file", {}, m_unrelated, m_emptyHome, {}, sysFile, nullptr, "D", "k",
         "dflt"},
        {"ODBCSYSINI without odbc.ini, no user file", {}, m_noFiles, m_noFiles, {}, {}, nullptr, "D", "k", nullptr},
        {"a relative odbc.ini name searches", {}, m_sys, m_home, {}, {}, "odbc.ini", "D", "k", "home"},
        {"user scope only", {}, m_sys, m_noFiles, std::string("ODBC_USER_DSN"), {}, nullptr, "D", "k", nullptr},
        {"system scope only", {}, m_sys, m_home, std::string("ODBC_SYSTEM_DSN"), {}, nullptr, "D", "k", "sys"},
        {"an absolute name is read directly", missing, m_sys, m_home, {}, {}, absolute.c_str(), "D", "k",
         "absolute"},
        {"an absolute name that does not exist", named, m_sys, m_home, {}, {}, "/nonexistent/odbc.ini", "D", "k",
         "dflt"},
    };
    for (const Case& c : cases) {
        // The returned pointer refers to the string inside the table row, so the row has to be
        // taken by reference and outlive its use.
        auto value = [](const std::optional<std::string>& v) { return v ? v->c_str() : nullptr; };
        SearchEnv env(value(c.odbcIni), value(c.odbcSysIni), value(c.home), value(c.odbcSearch),
                      value(c.sysOdbcIni));
        OdbcIniReader reader;
        const Answer answer = Ask(reader, c.section, c.key, c.fileName);
        if (c.expected == nullptr) {
            EXPECT_EQ(answer.result, -1) << c.what;
        } else {
            EXPECT_EQ(answer.text, c.expected) << c.what;
        }
    }
}

TEST_F(OdbcIniFilesTest, ListsTheSectionsOfBothFilesOnce)
{
    SearchEnv env(nullptr, m_sys.c_str(), m_home.c_str());
    OdbcIniReader reader;
    // D occurs in both files but is listed once, and the user's sections come before the system's.
    EXPECT_EQ(Ask(reader, nullptr, nullptr, nullptr).text, std::string("D\0U\0S\0\0", 7));
    // The system's D also has "only", but its keys are not merged into the list.
    EXPECT_EQ(Ask(reader, "D", nullptr, nullptr).text, std::string("k\0\0", 3));
}

// unixODBC finds the home folder in the password database, whatever HOME says.
TEST_F(OdbcIniFilesTest, HomeFolderAsTheDriverManagerFindsIt)
{
    // Replaces the fixture's files. The second case consults the real home folder of the account
    // running the test, so the section has a name that is unlikely to exist there; when it is not
    // found, the search moves on to the system file.
    m_folder.Write("home/.odbc.ini", "[KestovaReaderTest]\nk=home\n");
    m_folder.Write("sys/odbc.ini", "[KestovaReaderTest]\nk=sys\n");
    SearchEnv env(nullptr, m_sys.c_str(), m_home.c_str());
    const struct {
        OdbcIniReader::UserHome home;
        const char* expected;
    } cases[] = {
        {OdbcIniReader::UserHome::ENVIRONMENT, "home"},
        {OdbcIniReader::UserHome::PASSWORD_DATABASE, "sys"},
    };
    for (const auto& c : cases) {
        OdbcIniReader reader(c.home);
        EXPECT_EQ(Ask(reader, "KestovaReaderTest", "k", nullptr).text, c.expected) << c.expected;
    }
}

TEST_F(OdbcIniTest, KeepsTheParsedFileForTwentySeconds)
{
    const std::string file = Ini("[D]\nk=old\n");
    SearchEnv env(file.c_str(), m_noSystemFiles.c_str(), nullptr);
    OdbcIniReader reader;
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0).text, "old");
    // Same path, new content: from here on the answer shows whether the file was read again or
    // served from memory.
    Ini("[D]\nk=new\n");
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0 + 10).text, "old");
    // The limit is inclusive: an age of exactly 20 seconds still uses the cache, and 21 reads the
    // file again.
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0 + 20).text, "old");
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0 + 21).text, "new");
    // another absolute name is read at once; the same one is served from the cache
    const std::string other = Ini("[D]\nk=other\n", "other_odbc.ini");
    EXPECT_EQ(Ask(reader, "D", "k", other.c_str(), 256, "d", T0 + 22).text, "other");
    Ini("[D]\nk=changed\n", "other_odbc.ini");
    EXPECT_EQ(Ask(reader, "D", "k", other.c_str(), 256, "d", T0 + 23).text, "other");
    // A request without a file name is also served from what is cached, so it gets the content of
    // the other file, read one second earlier, and not that of the file ODBCINI names.
    EXPECT_EQ(Ask(reader, "D", "k", nullptr, 256, "d", T0 + 23).text, "other");
}

TEST_F(OdbcIniTest, AnEmptyFileIsNotKept)
{
    // The file exists but yields no section. Since both requests below use the same T0, "v" can
    // appear only if the first, empty result was not cached.
    const std::string file = Ini("# nothing yet\n");
    SearchEnv env(file.c_str(), m_noSystemFiles.c_str(), nullptr);
    OdbcIniReader reader;
    EXPECT_EQ(Ask(reader, "D", "k", nullptr).text, "dflt");
    Ini("[D]\nk=v\n");
    EXPECT_EQ(Ask(reader, "D", "k", nullptr).text, "v");
}

} // namespace
