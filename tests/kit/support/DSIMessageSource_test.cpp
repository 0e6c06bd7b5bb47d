/*
 * Checks how message keys become texts: XML files are registered for component numbers, and
 * LoadMessage looks a key up there and fills in its parameters. MessageFolder must exist before
 * the source is used, since it supplies the folder setting. The first tests write small XML files
 * of their own to try placeholders, missing entries and malformed input. The later ones read the
 * folder named by KIT_MESSAGES_DIR and check that the keys and states listed there have real
 * texts.
 */
#include "DSIMessageSource.h"
#include "SettingReader.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using Kit::DSIMessageSource;
using Kit::WString;

namespace {

const char* const VARIABLE = "KIT_TEST_MESSAGES_INI";

// Points the message source at a folder through the ErrorMessagesPath setting.
class MessageFolder {
public:
    // Writes the settings file inside the initializer of the environment variable, so the file is
    // there before the variable names it.
    explicit MessageFolder(const std::string& messagesFolder)
        : m_variable(VARIABLE, m_settings.Write("settings.ini", "[Driver]\nErrorMessagesPath=" + messagesFolder + "\n")
                                   .c_str())
    {
        Kit::SettingReader::SetConfigurationIniFile("settings.ini");
        Kit::SettingReader::SetUnixConfigEnvVariable(VARIABLE);
    }

private:
    // Must stay declared before m_variable: members are built in this order, and the variable's
    // initializer already writes into this folder. Destruction runs the other way, so the variable
    // goes first.
    TempFolder m_settings;
    ScopedEnv m_variable;
};

TEST(DSIMessageSourceTest, FillsParametersOfTheRegisteredFile)
{
    TempFolder folder;
    // The texts cover a placeholder used twice, XML entities, a bare percent sign and a two-byte
    // UTF-8 character.
    folder.Write("TestMessages.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<Messages>\n"
                                     "  <Message Key=\"Two\">first %1%, second %2%, again %1%</Message>\n"
                                     "  <Message Key=\"Escaped\">&lt;%1%&gt; at 100% &amp; more</Message>\n"
                                     "  <Message Key=\"Unicode\">caf\xC3\xA9 %1%</Message>\n"
                                     "</Messages>\n");
    MessageFolder settings(folder.Path());
    DSIMessageSource source;
    // One file can serve several components, so keys resolve the same under 101 and 102; the name
    // is given without ".xml".
    source.RegisterMessages("TestMessages", {101, 102});

    struct Case {
        int32_t component;
        const char* key;
        std::vector<WString> params;
        const char* expected;
    };
    // A placeholder without a parameter stays as written, so "Two" with only "a" keeps "%2%", and
    // a surplus third parameter is ignored. The percent sign in "100% &" is no placeholder and
    // survives.
    const std::vector<Case> cases = {
        {101, "Two", {"a", "b"}, "first a, second b, again a"},
        {102, "Two", {"a", "b"}, "first a, second b, again a"},
        {101, "Two", {"a"}, "first a, second %2%, again a"},
        {101, "Two", {"a", "b", "c"}, "first a, second b, again a"},
        {101, "Escaped", {"x"}, "<x> at 100% & more"},
        {101, "Unicode", {"\xE2\x82\xAC"}, "caf\xC3\xA9 \xE2\x82\xAC"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(source.LoadMessage(c.component, c.key, c.params).GetAsUTF8(), c.expected) << c.key;
    }
}

TEST(DSIMessageSourceTest, MissingKeyOrFileStillGivesAHelpfulText)
{
    TempFolder folder;
    folder.Write("Few.xml", "<Messages><Message Key=\"Known\">known</Message></Messages>");
    MessageFolder settings(folder.Path());
    DSIMessageSource source;
    source.RegisterMessages("Few", {101});
    // Registering a file that does not exist must not throw; the lack shows up only in the
    // fallback text.
    source.RegisterMessages("Absent", {103});

    // The fallback text has to carry the key, the component and the parameters joined by a comma,
    // so that an error stays traceable without its message.
    std::string unknown = source.LoadMessage(101, "KNoSuchKey", {"p1", "p2"}).GetAsUTF8();
    EXPECT_NE(unknown.find("KNoSuchKey"), std::string::npos);
    EXPECT_NE(unknown.find("101"), std::string::npos);
    EXPECT_NE(unknown.find("p1, p2"), std::string::npos);
    // The absent file was registered for 103, yet it is named for a key of 101 too, which points
    // the reader at a likely cause.
    EXPECT_NE(unknown.find("Absent.xml not found"), std::string::npos);
    // A key is looked up only under the components its file was registered for.
    EXPECT_NE(source.LoadMessage(103, "Known", {}).GetAsUTF8(), "known");
}

TEST(DSIMessageSourceTest, MalformedFileIsReportedWithItsLine)
{
    TempFolder folder;
    folder.Write("Broken.xml", "<Messages>\n<Message Key=\"A\">text</Mesage>\n</Messages>\n");
    MessageFolder settings(folder.Path());
    DSIMessageSource source;
    try {
        // Parsing happens at registration, so a malformed file throws here and not at the first
        // lookup, unlike a missing file, which is tolerated.
        source.RegisterMessages("Broken", {101});
        FAIL() << "accepted a malformed file";
    } catch (const Kit::ErrorException& e) {
        EXPECT_EQ(e.GetSqlState(), "HY000");
        std::string text = e.what();
        EXPECT_NE(text.find("Broken.xml"), std::string::npos);
        EXPECT_NE(text.find("line 2"), std::string::npos);
    }
}

TEST(DSIMessageSourceTest, ExceptionsTurnIntoTheirTexts)
{
    MessageFolder settings(KIT_MESSAGES_DIR);
    DSIMessageSource source;
    source.RegisterMessages("KestovaMessages", {101});

    Kit::ErrorException keyed(Kit::DIAG_UNABLE_TO_ESTABLISH_CONN, 101, "KConnectFailed", {"timeout expired"});
    EXPECT_EQ(source.LoadMessage(keyed).GetAsUTF8(), "Could not connect to the server: timeout expired");
    // This form holds finished text and no key, so LoadMessage returns it unchanged without a
    // lookup.
    Kit::ErrorException literal(false, "42P01", 4566, "relation \"t\" does not exist");
    EXPECT_EQ(source.LoadMessage(literal).GetAsUTF8(), "relation \"t\" does not exist");
    // The kit's own component resolves although the test registered only the driver's file for
    // 101.
    Kit::ErrorException kit("20031", Kit::ErrorException::KIT_COMPONENT, "CustomPropNotFound", {"30002"});
    EXPECT_EQ(source.LoadMessage(kit).GetAsUTF8(), "Attribute 30002 is not supported by this driver.");
    EXPECT_EQ(source.LoadMessage(Kit::ErrorException::KIT_COMPONENT,
                                 WString(Kit::GetDiagStateMessageKey(Kit::DIAG_FUNC_SEQUENCE_ERROR)), {})
                  .GetAsUTF8(),
              "Function sequence error");
}

// Every key the driver raises has its own text, with a placeholder for each parameter it passes.
TEST(DSIMessageSourceTest, DriverMessageFileCoversEveryKey)
{
    MessageFolder settings(KIT_MESSAGES_DIR);
    DSIMessageSource source;
    source.RegisterMessages("KestovaMessages", {101});
    struct Case {
        const char* key;
        size_t params;
    };
    // Each entry pairs a key with the number of parameters passed for it; a new key needs a line
    // here to be covered.
    const Case keys[] = {
        {"KPrepareError", 1},       {"KExecutionError", 1},     {"KMoveError", 1},
        {"KErrorDescribingParams", 1}, {"KInvalidNumParams", 2}, {"KInvalidOidType", 1},
        {"KInvalidSqlType", 1},     {"KInvalidDate", 1},        {"KInvalidTime", 1},
        {"KInvalidTimestamp", 1},   {"KIntegerTruncated", 1},   {"KCancelError", 1},
        {"KCloseCursorError", 1},   {"KInvalidCursorState", 1}, {"KConnectFailed", 1},
        {"KPropertySetFailed", 1},  {"KErrorCommit", 1},        {"KErrorRollback", 1},
        {"KErrorBeginTransaction", 1}, {"KStreamingError", 1},  {"KUnknownMetadataTable", 1},
        {"InvalidCharValForCast", 1},
    };
    for (const Case& c : keys) {
        std::vector<WString> params;
        for (size_t i = 0; i < c.params; ++i) {
            // Markers such as "<P1>" and "<P2>" are unlikely in a real text, so finding one proves
            // that its placeholder was filled.
            params.push_back(WString("<P" + std::to_string(i + 1) + ">"));
        }
        std::string text = source.LoadMessage(101, c.key, params).GetAsUTF8();
        // "No message text" marks the fallback. This check is needed because the fallback also
        // lists the parameters, so the marker check alone would pass for a missing key.
        EXPECT_EQ(text.find("No message text"), std::string::npos) << c.key;
        for (size_t i = 0; i < c.params; ++i) {
            EXPECT_NE(text.find("<P" + std::to_string(i + 1) + ">"), std::string::npos) << c.key;
        }
    }
}

TEST(DSIMessageSourceTest, KitMessageFileCoversEveryDiagState)
{
    MessageFolder settings(KIT_MESSAGES_DIR);
    DSIMessageSource source;
    // The bound is the last state by number, so a state added after it is covered only if this
    // bound moves too. The range includes both ends.
    for (int32_t state = 0; state <= Kit::DIAG_DATA_SOURCE_NOT_FOUND; ++state) {
        Kit::DiagState diag = static_cast<Kit::DiagState>(state);
        if (state == 32) {
            continue; // unassigned number
        }
        std::string text =
            source.LoadMessage(Kit::ErrorException::KIT_COMPONENT, WString(Kit::GetDiagStateMessageKey(diag)), {})
                .GetAsUTF8();
        EXPECT_EQ(text.find("No message text"), std::string::npos) << state;
    }
    // These keys belong to the kit but to no DiagState, so the loop above does not reach them.
    for (const char* key : {"CustomPropNotFound", "DSIReqSettingNotFound", "DataSourceNotFound"}) {
        EXPECT_EQ(source.LoadMessage(Kit::ErrorException::KIT_COMPONENT, key, {"x"}).GetAsUTF8().find("No message"),
                  std::string::npos);
    }
}

} // namespace
