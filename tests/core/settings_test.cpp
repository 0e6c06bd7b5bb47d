/*
 * Tests the settings block of a connection: its default values, how an isolation level is read
 * from text, and how a string conversion mode turns into two flags. The last two use tables of
 * inputs, with the input printed on failure. No server is needed.
 */
#include "AttributeData.h"
#include "ErrorException.h"
#include "KSettings.h"

#include <gtest/gtest.h>

namespace {

using Kestova::KSettings;

TEST(SettingsTest, NewBlockHoldsTheDefaults)
{
    KSettings settings;
    // Compares the attributes themselves, not their values: the default is the block's shared
    // false value.
    EXPECT_EQ(settings.m_directBatchInsertAttribute, settings.m_falseValue);
    EXPECT_EQ(settings.m_directBatchInsertAttribute->GetUInt32Value(), 0u);
    EXPECT_EQ(settings.m_resultBufferSizeAttribute->GetUInt32Value(), 131072u);
    // The buffer size is held twice, as an attribute and as a plain number, and both must start
    // out equal.
    EXPECT_EQ(settings.m_resultBufferSize, 131072u);
    EXPECT_EQ(settings.m_trueValue->GetUInt32Value(), 1u);
    EXPECT_EQ(settings.m_localeAttribute->GetWStringValue().GetAsUTF8(), "en_US@collation=binary");
    EXPECT_EQ(settings.m_driverIdentificationAttribute->GetWStringValue().GetAsUTF8(), "kestovaodbc");
    EXPECT_EQ(settings.m_transactionIsolation, 0);
    EXPECT_EQ(settings.m_streamingExecutor, nullptr);
    // The connection member must sit at the very start of the block, so both have the same
    // address.
    EXPECT_EQ(static_cast<void*>(&settings), static_cast<void*>(&settings.m_pgConnection));
}

TEST(SettingsTest, IsolationValues)
{
    struct Case {
        const char* value;
        int32_t isolation;
    };
    // Case does not matter and text may follow: "80" and "serializable read only" both give 8. A
    // shortened "serial" does not match and falls back to 2, as do empty and unknown values.
    const Case cases[] = {{"SERIALIZABLE", 8}, {"serializable read only", 8}, {"8", 8}, {"80", 8},
                          {"read committed", 2}, {"4", 2}, {"", 2}, {"0", 2}, {"1", 2}, {"serial", 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(Kestova::ParseIsolation(Kit::WString(c.value)), c.isolation) << c.value;
    }
}

TEST(SettingsTest, StringConversionModesSetBothFlags)
{
    struct Case {
        const char* mode;
        bool noInput;
        bool noOutput;
    };
    // The mode names the direction that is still converted, while the flags say what is not. So
    // "output" sets the no-input flag and clears the no-output one.
    const Case cases[] = {
        {"BOTH", false, false}, {"output", true, false}, {"Input", false, true}, {"none", true, true}};
    for (const Case& c : cases) {
        KSettings settings;
        settings.SetStringConversions(Kit::WString(c.mode));
        EXPECT_EQ(settings.m_noInputStringConversion, c.noInput) << c.mode;
        EXPECT_EQ(settings.m_noOutputStringConversion, c.noOutput) << c.mode;
    }
    KSettings settings;
    try {
        // A shortened mode is refused, not matched by its beginning, and the refused value comes
        // back as the message parameter.
        settings.SetStringConversions(Kit::WString("OUT"));
        FAIL() << "OUT accepted";
    } catch (const Kit::ErrorException& error) {
        EXPECT_EQ(error.GetSqlState(), "HY000");
        EXPECT_EQ(error.GetMessageKeyOrText().GetAsUTF8(), "KPropertySetFailed");
        EXPECT_EQ(error.GetMessageParams().at(0).GetAsUTF8(), "OUT");
    }
}

} // namespace
