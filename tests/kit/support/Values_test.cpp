/*
 * Tests two value holders with opposite rules on types. AttributeData gives its value back only
 * through the accessor of the type it was made with, and throws otherwise. Variant converts
 * between text and numbers on request, and throws an ErrorException with an SQLSTATE when the text
 * is no number or the result does not fit.
 */
#include "AttributeData.h"
#include "ErrorException.h"
#include "InvalidOperationException.h"
#include "Variant.h"

#include <gtest/gtest.h>

#include <memory>

using Kit::AttributeData;
using Kit::Variant;
using Kit::WString;

namespace {

TEST(AttributeDataTest, KeepsTypeAndValue)
{
    // The factory returns a raw pointer that the caller owns, hence the unique_ptr around each
    // call.
    std::unique_ptr<AttributeData> u32(AttributeData::MakeNewUInt32AttributeData(131072));
    EXPECT_EQ(u32->GetAttributeType(), Kit::ATTR_UINT32);
    // The plain numbers here and below pin the enumerators' values, so reordering the enumeration
    // fails the test.
    EXPECT_EQ(static_cast<int>(Kit::ATTR_UINT32), 4);
    EXPECT_EQ(u32->GetUInt32Value(), 131072u);
    u32->SetUInt32Value(5);
    EXPECT_EQ(u32->GetUInt32Value(), 5u);

    std::unique_ptr<AttributeData> text(AttributeData::MakeNewWStringAttributeData("kestovaodbc"));
    EXPECT_EQ(static_cast<int>(text->GetAttributeType()), 2);
    EXPECT_EQ(text->GetWStringValue(), WString("kestovaodbc"));

    std::unique_ptr<AttributeData> i16(AttributeData::MakeNewInt16AttributeData(-1));
    EXPECT_EQ(i16->GetInt16Value(), -1);
    std::unique_ptr<AttributeData> copy(i16->Clone());
    EXPECT_EQ(copy->GetInt16Value(), -1);

    int target = 0;
    std::unique_ptr<AttributeData> pointer(AttributeData::MakeNewPointerAttributeData(&target));
    EXPECT_EQ(pointer->GetPointerValue(), &target);
    std::unique_ptr<AttributeData> native(AttributeData::MakeNewUIntNativeAttributeData(UINTPTR_MAX));
    EXPECT_EQ(native->GetUIntNativeValue(), UINTPTR_MAX);
}

TEST(AttributeDataTest, WrongTypeThrowsInvalidOperation)
{
    std::unique_ptr<AttributeData> text(AttributeData::MakeNewWStringAttributeData("x"));
    EXPECT_THROW(text->GetUInt32Value(), Kit::InvalidOperationException);
    EXPECT_THROW(text->SetInt32Value(1), Kit::InvalidOperationException);
    std::unique_ptr<AttributeData> u16(AttributeData::MakeNewUInt16AttributeData(1));
    // The value 1 would fit in 32 bits, yet the getter does not widen: the stored type must match
    // exactly.
    EXPECT_THROW(u16->GetUInt32Value(), Kit::InvalidOperationException);
    // The refused SetInt32Value must leave the old text in place.
    EXPECT_EQ(text->GetWStringValue(), WString("x"));
}

TEST(VariantTest, TextAndNumbersConvert)
{
    Variant port(WString("5433"));
    EXPECT_EQ(port.GetType(), Variant::TYPE_WSTRING);
    EXPECT_EQ(port.GetUInt32Value(), 5433u);
    EXPECT_EQ(port.GetInt16Value(), 5433);
    EXPECT_EQ(port.GetStringValue(), "5433");

    Variant number(uint32_t(131072));
    EXPECT_EQ(number.GetType(), Variant::TYPE_UINT32);
    EXPECT_EQ(number.GetWStringValue(), WString("131072"));
    EXPECT_EQ(Variant(int64_t(-5)).GetStringValue(), "-5");
    EXPECT_EQ(Variant(true).GetStringValue(), "1");
    EXPECT_DOUBLE_EQ(Variant("2.5").GetDoubleValue(), 2.5);

    EXPECT_TRUE(Variant().IsNull());
    // A null variant turns into null text, not into empty text.
    EXPECT_TRUE(Variant().GetWStringValue().IsNull());
}

TEST(VariantTest, BadNumbersAreRejected)
{
    struct Case {
        const char* text;
        const char* sqlState;
    };
    // State 22018 is for text that is not a number as a whole, 22003 for a number out of range:
    // 4294967296 is one more than 32 unsigned bits hold, and -1 is well formed but negative.
    const Case cases[] = {{"abc", "22018"}, {"", "22018"}, {"12x", "22018"}, {"4294967296", "22003"},
                          {"-1", "22003"}};
    for (const Case& c : cases) {
        try {
            Variant(c.text).GetUInt32Value();
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // rows run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const Kit::ErrorException& e) {
            EXPECT_EQ(e.GetSqlState(), c.sqlState) << c.text;
        }
    }
    // 70000 is above 32767, the largest 16-bit signed value, so a numeric source is range-checked
    // too.
    EXPECT_THROW(Variant(uint32_t(70000)).GetInt16Value(), Kit::ErrorException);
}

} // namespace
