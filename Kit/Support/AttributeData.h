/*
 * Declares a value object that carries one attribute together with a tag for its exact type.
 * Objects start in a static factory, are read and changed through the accessor pair of the same
 * type, and can be duplicated with Clone. The tag and the stored variant must agree, which the
 * private constructor leaves to the factories. Factories and Clone hand out raw pointers that the
 * caller owns.
 */
#pragma once

#include "WString.h"

#include <cstdint>
#include <variant>

namespace Kit {

// The type of an attribute value; numbers the API layer relies on (2 wide string, 4 UInt32).
enum AttributeType : int32_t {
    // No factory produces this type.
    ATTR_UNDEFINED = 0,
    ATTR_INT16 = 1,
    ATTR_WSTRING = 2,
    ATTR_UINT16 = 3,
    ATTR_UINT32 = 4,
    ATTR_INT32 = 5,
    ATTR_INT64 = 6,
    ATTR_UINT64 = 7,
    ATTR_INT_NATIVE = 8,
    ATTR_UINT_NATIVE = 9,
    ATTR_POINTER = 10
};

// A driver, environment, connection or statement property value: one typed value. Reading it
// as another type throws InvalidOperationException; setting it keeps its type.
class AttributeData {
public:
    static AttributeData* MakeNewInt16AttributeData(int16_t value);
    static AttributeData* MakeNewUInt16AttributeData(uint16_t value);
    static AttributeData* MakeNewInt32AttributeData(int32_t value);
    static AttributeData* MakeNewUInt32AttributeData(uint32_t value);
    static AttributeData* MakeNewInt64AttributeData(int64_t value);
    static AttributeData* MakeNewUInt64AttributeData(uint64_t value);
    static AttributeData* MakeNewIntNativeAttributeData(intptr_t value);
    static AttributeData* MakeNewUIntNativeAttributeData(uintptr_t value);
    static AttributeData* MakeNewPointerAttributeData(void* value);
    static AttributeData* MakeNewWStringAttributeData(const WString& value);

    // Callers that do not know the type ask here first, then choose the matching accessor.
    AttributeType GetAttributeType() const { return m_type; }
    // The copy has its own tag and value; for a pointer attribute both copies hold the same
    // address.
    AttributeData* Clone() const { return new AttributeData(*this); }

    int16_t GetInt16Value() const;
    uint16_t GetUInt16Value() const;
    int32_t GetInt32Value() const;
    uint32_t GetUInt32Value() const;
    int64_t GetInt64Value() const;
    uint64_t GetUInt64Value() const;
    intptr_t GetIntNativeValue() const;
    uintptr_t GetUIntNativeValue() const;
    void* GetPointerValue() const;
    const WString& GetWStringValue() const;

    void SetInt16Value(int16_t value);
    void SetUInt16Value(uint16_t value);
    void SetInt32Value(int32_t value);
    void SetUInt32Value(uint32_t value);
    void SetInt64Value(int64_t value);
    void SetUInt64Value(uint64_t value);
    void SetIntNativeValue(intptr_t value);
    void SetUIntNativeValue(uintptr_t value);
    void SetPointerValue(void* value);
    void SetWStringValue(const WString& value);

private:
    using Value = std::variant<int64_t, uint64_t, void*, WString>;

    // Does not check that `type` fits the alternative in `value`. A mismatched pair would pass
    // Expect and then fail in std::get, so a new factory must pair them as the accessors expect.
    AttributeData(AttributeType type, Value value) : m_type(type), m_value(std::move(value)) {}
    void Expect(AttributeType type) const;

    // No setter changes it; only assigning a whole AttributeData does.
    AttributeType m_type;
    Value m_value;
};

} // namespace Kit
