/*
 * Holds one type family and answers questions about it. The family comes from the derived class
 * through the protected constructor and has no setter, so the predicates simply compare it; the
 * interval question alone is passed on to IsIntervalCategory, which knows which families are
 * intervals.
 */
#pragma once
// What SQL and C type metadata have in common: the type code and the family
// questions that converters and factories ask.

#include "TypeCategory.h"

namespace Kit {

class TypeMetadata {
public:
    virtual ~TypeMetadata() = default;

    TypeCategory GetCategory() const { return m_category; }

    bool IsCharacterType() const { return m_category == TypeCategory::Character; }
    bool IsWideCharacterType() const { return m_category == TypeCategory::WideCharacter; }
    // Groups the families whose C buffers have no fixed size, those for which FixedSizeOfCType
    // gives 0.
    bool IsCharacterOrBinaryType() const
    {
        return IsCharacterType() || IsWideCharacterType() || IsBinaryType();
    }
    bool IsBinaryType() const { return m_category == TypeCategory::Binary; }
    bool IsBitType() const { return m_category == TypeCategory::Bit; }
    bool IsIntegerType() const { return m_category == TypeCategory::Integer; }
    bool IsExactNumericType() const { return m_category == TypeCategory::ExactNumeric; }
    bool IsApproximateNumericType() const { return m_category == TypeCategory::ApproximateNumeric; }
    bool IsDateTimeType() const
    {
        return m_category == TypeCategory::Date || m_category == TypeCategory::Time ||
               m_category == TypeCategory::Timestamp;
    }
    bool IsIntervalType() const { return IsIntervalCategory(m_category); }

protected:
    explicit TypeMetadata(TypeCategory category) : m_category(category) {}

private:
    TypeCategory m_category;
};

}  // namespace Kit
