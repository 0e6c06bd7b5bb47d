#pragma once

#include "EncodingType.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kit {

// The kit's wide string: UTF-16 code units, plus a null state that is distinct from the
// empty string (an argument not given versus an empty one). A default-built WString is null.
// Conversions from bytes are strict: malformed input throws ErrorException (22018), it is
// never passed on half-decoded.
class WString {
public:
    static constexpr int32_t npos = -1;

    WString();
    // UTF-8 text; a null pointer gives the null string.
    WString(const char* utf8);
    WString(const std::string& utf8);
    WString(const char16_t* utf16);
    WString(const std::u16string& utf16);
    // length bytes (not code units) of text in the encoding; a null pointer gives the null string.
    WString(const void* bytes, size_t lengthInBytes, EncodingType encoding);

    // Like the byte constructor, but replaces malformed input with U+FFFD instead of throwing:
    // for showing outside text in messages.
    static WString FromBytesReplacing(const void* bytes, size_t lengthInBytes, EncodingType encoding);

    bool IsNull() const { return m_isNull; }
    // True for the null and the empty string.
    bool IsEmpty() const { return m_text.empty(); }
    void SetNull();
    void Clear();

    // Length in UTF-16 code units.
    int32_t GetLength() const { return static_cast<int32_t>(m_text.size()); }
    char16_t CharAt(int32_t index) const;
    const std::u16string& GetUTF16() const { return m_text; }

    std::string GetAsUTF8() const;
    // The text in the encoding (ENC_ANSI by default); characters the encoding lacks become its
    // substitution character.
    std::string GetAsAnsiString(EncodingType encoding = ENC_ANSI) const;
    std::u32string GetAsUTF32() const;
    // The text's bytes in the encoding, without a terminator.
    std::string ToBytes(EncodingType encoding) const;

    // <0, 0, >0 like strcmp, by code unit or by Unicode case folding. Null sorts before empty.
    int32_t Compare(const WString& other, bool caseSensitive = true) const;
    bool IsEqual(const WString& other, bool caseSensitive = true) const;

    // Index of the first occurrence at or after start, or npos.
    int32_t Find(const WString& what, int32_t start = 0) const;
    int32_t Find(char16_t what, int32_t start = 0) const;
    // Up to count code units from start (clipped to the string); npos takes the rest.
    WString Substr(int32_t start, int32_t count = npos) const;
    // Replaces every occurrence of from by to; returns how many were replaced.
    int32_t Replace(const WString& from, const WString& to);
    bool StartsWith(const WString& prefix, bool caseSensitive = true) const;
    bool EndsWith(const WString& suffix, bool caseSensitive = true) const;

    // Locale-independent (root locale) case mapping, in place; they return *this.
    WString& ToUpper();
    WString& ToLower();
    // Removes Unicode white space at both ends.
    WString& Trim();

    WString& Append(const WString& other);
    WString& operator+=(const WString& other) { return Append(other); }

    bool operator==(const WString& other) const { return Compare(other) == 0; }
    bool operator!=(const WString& other) const { return Compare(other) != 0; }
    bool operator<(const WString& other) const { return Compare(other) < 0; }

    // Ordering without case, for the kit's settings maps.
    struct CaseInsensitiveComparator {
        bool operator()(const WString& left, const WString& right) const
        {
            return left.Compare(right, false) < 0;
        }
    };

private:
    std::u16string m_text;
    bool m_isNull;
};

WString operator+(const WString& left, const WString& right);

} // namespace Kit
