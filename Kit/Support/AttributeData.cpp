/*
 * Builds, reads and changes attribute values whose type is fixed by the factory that made them.
 * Each factory stores a type tag and a value widened to one of a few storage forms: signed
 * integers as int64_t, unsigned ones as uint64_t, pointers and strings as themselves. Getters and
 * setters first pass through Expect, which compares the tag, and only then touch the stored value.
 * The tag is what tells apart types that share a storage form.
 */
#include "AttributeData.h"

#include "InvalidOperationException.h"

namespace Kit {
namespace {

// Names for Expect's message only; ATTR_UNDEFINED and unlisted numbers share the default.
const char* TypeName(AttributeType type)
{
    switch (type) {
    case ATTR_INT16:
        return "Int16";
    case ATTR_WSTRING:
        return "WString";
    case ATTR_UINT16:
        return "UInt16";
    case ATTR_UINT32:
        return "UInt32";
    case ATTR_INT32:
        return "Int32";
    case ATTR_INT64:
        return "Int64";
    case ATTR_UINT64:
        return "UInt64";
    case ATTR_INT_NATIVE:
        return "IntNative";
    case ATTR_UINT_NATIVE:
        return "UIntNative";
    case ATTR_POINTER:
        return "Pointer";
    default:
        return "Undefined";
    }
}

} // namespace

// Like the other factories, returns a new object that the caller must delete.
AttributeData* AttributeData::MakeNewInt16AttributeData(int16_t value)
{
    return new AttributeData(ATTR_INT16, int64_t(value));
}

AttributeData* AttributeData::MakeNewUInt16AttributeData(uint16_t value)
{
    return new AttributeData(ATTR_UINT16, uint64_t(value));
}

AttributeData* AttributeData::MakeNewInt32AttributeData(int32_t value)
{
    return new AttributeData(ATTR_INT32, int64_t(value));
}

AttributeData* AttributeData::MakeNewUInt32AttributeData(uint32_t value)
{
    return new AttributeData(ATTR_UINT32, uint64_t(value));
}

AttributeData* AttributeData::MakeNewInt64AttributeData(int64_t value)
{
    return new AttributeData(ATTR_INT64, value);
}

AttributeData* AttributeData::MakeNewUInt64AttributeData(uint64_t value)
{
    return new AttributeData(ATTR_UINT64, value);
}

AttributeData* AttributeData::MakeNewIntNativeAttributeData(intptr_t value)
{
    // intptr_t follows the platform's pointer width; storing it as int64_t gives one form for both
    // widths.
    return new AttributeData(ATTR_INT_NATIVE, int64_t(value));
}

AttributeData* AttributeData::MakeNewUIntNativeAttributeData(uintptr_t value)
{
    return new AttributeData(ATTR_UINT_NATIVE, uint64_t(value));
}

AttributeData* AttributeData::MakeNewPointerAttributeData(void* value)
{
    // Only the address is kept; destroying the attribute does not free what it points to.
    return new AttributeData(ATTR_POINTER, value);
}

AttributeData* AttributeData::MakeNewWStringAttributeData(const WString& value)
{
    return new AttributeData(ATTR_WSTRING, value);
}

// Exact match, with no conversion even when the value would fit: GetInt16Value on an Int32 holding
// 5 throws "AttributeData of type Int32 read or written as Int16". std::get could not catch this,
// since both are stored as int64_t.
void AttributeData::Expect(AttributeType type) const
{
    if (m_type != type) {
        throw InvalidOperationException(WString("AttributeData of type ") + TypeName(m_type) + " read or written as " +
                                        TypeName(type));
    }
}

int16_t AttributeData::GetInt16Value() const
{
    Expect(ATTR_INT16);
    // The narrowing loses nothing, because the factory and setter for this type accept only an
    // int16_t: -5 is widened to 64 bits and comes back as -5.
    return static_cast<int16_t>(std::get<int64_t>(m_value));
}

uint16_t AttributeData::GetUInt16Value() const
{
    Expect(ATTR_UINT16);
    return static_cast<uint16_t>(std::get<uint64_t>(m_value));
}

int32_t AttributeData::GetInt32Value() const
{
    Expect(ATTR_INT32);
    return static_cast<int32_t>(std::get<int64_t>(m_value));
}

uint32_t AttributeData::GetUInt32Value() const
{
    Expect(ATTR_UINT32);
    return static_cast<uint32_t>(std::get<uint64_t>(m_value));
}

int64_t AttributeData::GetInt64Value() const
{
    Expect(ATTR_INT64);
    return std::get<int64_t>(m_value);
}

uint64_t AttributeData::GetUInt64Value() const
{
    Expect(ATTR_UINT64);
    return std::get<uint64_t>(m_value);
}

intptr_t AttributeData::GetIntNativeValue() const
{
    Expect(ATTR_INT_NATIVE);
    // Int64 and IntNative share the int64_t form but are not interchangeable; the tag check above
    // keeps them apart.
    return static_cast<intptr_t>(std::get<int64_t>(m_value));
}

uintptr_t AttributeData::GetUIntNativeValue() const
{
    Expect(ATTR_UINT_NATIVE);
    return static_cast<uintptr_t>(std::get<uint64_t>(m_value));
}

void* AttributeData::GetPointerValue() const
{
    Expect(ATTR_POINTER);
    return std::get<void*>(m_value);
}

// Returns a reference into this object, not a copy. It must not outlive the attribute, and a later
// SetWStringValue changes the string it refers to.
const WString& AttributeData::GetWStringValue() const
{
    Expect(ATTR_WSTRING);
    return std::get<WString>(m_value);
}

void AttributeData::SetInt16Value(int16_t value)
{
    // Checked before the assignment, so a setter of the wrong type leaves the old value in place.
    Expect(ATTR_INT16);
    m_value = int64_t(value);
}

void AttributeData::SetUInt16Value(uint16_t value)
{
    Expect(ATTR_UINT16);
    // The cast selects the variant's unsigned alternative; a bare uint16_t converts equally well
    // to both integer alternatives and would not compile.
    m_value = uint64_t(value);
}

void AttributeData::SetInt32Value(int32_t value)
{
    Expect(ATTR_INT32);
    m_value = int64_t(value);
}

void AttributeData::SetUInt32Value(uint32_t value)
{
    Expect(ATTR_UINT32);
    m_value = uint64_t(value);
}

void AttributeData::SetInt64Value(int64_t value)
{
    Expect(ATTR_INT64);
    m_value = value;
}

void AttributeData::SetUInt64Value(uint64_t value)
{
    Expect(ATTR_UINT64);
    m_value = value;
}

void AttributeData::SetIntNativeValue(intptr_t value)
{
    Expect(ATTR_INT_NATIVE);
    m_value = int64_t(value);
}

void AttributeData::SetUIntNativeValue(uintptr_t value)
{
    Expect(ATTR_UINT_NATIVE);
    m_value = uint64_t(value);
}

void AttributeData::SetPointerValue(void* value)
{
    Expect(ATTR_POINTER);
    m_value = value;
}

void AttributeData::SetWStringValue(const WString& value)
{
    Expect(ATTR_WSTRING);
    // Assigns into the string already held, as the tag guarantees that this alternative is active.
    m_value = value;
}

} // namespace Kit
