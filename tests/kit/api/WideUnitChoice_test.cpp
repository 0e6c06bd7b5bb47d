// The width of the driver manager's wide characters: from the driver manager's library wherever
// it was loaded, else (one linked into the application) from the shape of the first wide string
// of a connect that tells.

#include "WideUnitChoice.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <optional>
#include <string>

namespace {

using Bytes = std::basic_string<unsigned char>;
using Kit::WideUnit;

// ASCII text in units of `width` bytes, little-endian.
Bytes Encode(const std::string& ascii, std::size_t width)
{
    Bytes bytes;
    for (const char c : ascii) {
        bytes += static_cast<unsigned char>(c);
        bytes.append(width - 1, 0);
    }
    return bytes;
}

Bytes Zeros(std::size_t count) { return Bytes(count, 0); }

TEST(WideUnitChoice, TheShapeOfAWideStringTellsItsUnit)
{
    const struct {
        const char* name;
        Bytes bytes;
        std::ptrdiff_t length;
        std::optional<WideUnit> unit;
    } cases[] = {
        {"UTF-32, terminated", Encode("DSN=x", 4) + Zeros(4), -1, WideUnit::Utf32},
        {"UTF-16, terminated", Encode("DSN=x", 2) + Zeros(2), -1, WideUnit::Utf16},
        {"UTF-32, length given", Encode("DSN=x", 4), 5, WideUnit::Utf32},
        {"UTF-16, length given", Encode("DSN=x", 2), 5, WideUnit::Utf16},
        {"UTF-16 of two characters", Encode("ab", 2) + Zeros(2), -1, WideUnit::Utf16},
        {"empty", Zeros(8), -1, std::nullopt},
        {"empty, length given", Encode("DSN=x", 4), 0, std::nullopt},
        {"one UTF-16 character", Encode("X", 2) + Zeros(6), -1, std::nullopt},
        {"one UTF-32 character", Encode("X", 4) + Zeros(4), -1, std::nullopt},
        // only eight bytes tell, and three UTF-16 characters have six
        {"three UTF-32 characters, length given", Encode("abc", 4), 3, std::nullopt},
        {"a start that is not ASCII", Bytes{0xE9, 0, 0, 0, 'x', 0, 0, 0, 0, 0, 0, 0}, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Kit::WideUnitOfText(c.bytes.data(), c.length), c.unit) << c.name;
    }
    EXPECT_EQ(Kit::WideUnitOfText(nullptr, -1), std::nullopt);
}

class WideUnitSettling : public testing::Test {
protected:
    void SetUp() override { Kit::SetWideUnit(WideUnit::Utf16); }
    void TearDown() override { Kit::SetWideUnit(WideUnit::Utf16); }

    const Bytes m_utf32 = Encode("DSN=x", 4) + Zeros(4);
    const Bytes m_utf16 = Encode("DSN=x", 2) + Zeros(2);
};

// Handles already in use keep the unit their strings were read in.
TEST_F(WideUnitSettling, TheFirstStringThatTellsSettlesTheUnitForGood)
{
    Kit::WideUnitChoice choice;
    choice.Choose("", std::nullopt);
    const Bytes empty = Zeros(8);
    choice.Learn(empty.data(), -1);
    EXPECT_EQ(Kit::CurrentWideUnit(), WideUnit::Utf16);
    choice.Learn(m_utf32.data(), -1);
    EXPECT_EQ(Kit::CurrentWideUnit(), WideUnit::Utf32);
    choice.Learn(m_utf16.data(), -1);
    EXPECT_EQ(Kit::CurrentWideUnit(), WideUnit::Utf32);
}

TEST_F(WideUnitSettling, TheSettingThenTheDriverManagersLibraryWinOverTheShape)
{
    const struct {
        const char* setting;
        std::optional<WideUnit> library;
        WideUnit unit;
    } cases[] = {
        {"UTF-16", WideUnit::Utf32, WideUnit::Utf16},
        {"utf-32", WideUnit::Utf16, WideUnit::Utf32},
        {"", WideUnit::Utf16, WideUnit::Utf16},
        {"UTF-8", WideUnit::Utf32, WideUnit::Utf32},
    };
    for (const auto& c : cases) {
        Kit::WideUnitChoice choice;
        choice.Choose(c.setting, c.library);
        for (const Bytes* text : {&m_utf32, &m_utf16}) {
            choice.Learn(text->data(), -1);
            EXPECT_EQ(Kit::CurrentWideUnit(), c.unit) << c.setting;
        }
    }
}

// A language's extension module loads its driver manager with local symbols, out of sight of a
// global look-up; the library is still found, and a name such as "KÖ" is read in its unit.
TEST(WideUnitDetection, ADriverManagerLoadedWithLocalSymbolsIsFound)
{
    ASSERT_EQ(dlsym(RTLD_DEFAULT, "iodbc_version"), nullptr) << "this test program must not link iODBC";
    ASSERT_EQ(Kit::DetectWideUnit(), std::nullopt);
    void* iodbc = dlopen("libiodbc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (iodbc == nullptr) GTEST_SKIP() << "iODBC is not installed";
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "iodbc_version"), nullptr);
    EXPECT_EQ(Kit::DetectWideUnit(), WideUnit::Utf32);
    dlclose(iodbc);
}

} // namespace
