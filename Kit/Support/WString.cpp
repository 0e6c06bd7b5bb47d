/*
 * Holds text as UTF-16 beside a null flag and converts it from and to UTF-8, UTF-16, UTF-32 and
 * the ANSI encoding that EncodingInfo names. The byte constructor and FromBytesReplacing share
 * Decode, which picks a decoder by encoding and is told whether malformed input fails or becomes
 * U+FFFD; output goes through ToBytes. Lengths and indexes count UTF-16 code units, so a character
 * outside the BMP counts as two. A null string holds no text, which lets length, search and case
 * mapping work without testing the flag.
 */
#include "WString.h"

#include "ErrorException.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace Kit {
namespace {

constexpr UChar32 REPLACEMENT_CHAR = 0xFFFD;

// The AsUChar casts below reinterpret string buffers in place, which needs units of equal size.
static_assert(sizeof(UChar) == sizeof(char16_t), "ICU's UChar must be a UTF-16 code unit");

UChar* AsUChar(char16_t* text)
{
    return reinterpret_cast<UChar*>(text);
}

const UChar* AsUChar(const char16_t* text)
{
    return reinterpret_cast<const UChar*>(text);
}

[[noreturn]] void ThrowInvalidEncoding(EncodingType encoding)
{
    throw ErrorException(DIAG_INVALID_CHAR_VAL_FOR_CAST, ErrorException::KIT_COMPONENT, "InvalidCharacterEncoding",
                         {WString(EncodingInfo::GetConverterName(encoding))});
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Opens a new converter for each call, so a callback set on it affects no other conversion. A
// failure throws, even when the caller asked for replacement, so callers use the result unchecked.
ConverterPtr OpenAnsiConverter()
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(EncodingInfo::GetAnsiEncodingName().c_str(), &status));
    if (U_FAILURE(status)) {
        throw ErrorException(DIAG_GENERAL_ERROR, ErrorException::KIT_COMPONENT, "UnknownEncoding",
                             {WString(EncodingInfo::GetAnsiEncodingName())});
    }
    return converter;
}

// Eight bytes at a time: texts are nearly always ASCII throughout.
size_t AsciiPrefixLength(const char* bytes, size_t length)
{
    constexpr uint64_t HIGH_BITS = 0x8080808080808080u;
    size_t ascii = 0;
    for (uint64_t word; ascii + sizeof word <= length; ascii += sizeof word) {
        // Copied rather than read through a cast pointer, because the bytes need not be aligned
        // for a 64-bit load.
        std::memcpy(&word, bytes + ascii, sizeof word);
        if ((word & HIGH_BITS) != 0) {
            break;
        }
    }
    // Finds the exact end inside the word that stopped the loop, or counts a tail shorter than
    // eight bytes. For ten ASCII letters followed by a two-byte character (12 bytes), the first
    // loop covers 8 and this one adds 2.
    while (ascii < length && static_cast<unsigned char>(bytes[ascii]) < 0x80) {
        ++ascii;
    }
    return ascii;
}

// Decodes bytes into UTF-16; false when they are malformed and replace is off. ASCII bytes are
// whole characters of one unit each, so the ASCII start is copied and ICU decodes the rest; no
// byte yields more than one unit (a four-byte character gives two), so one pass fits in length.
bool DecodeUTF8(const char* bytes, size_t length, bool replace, std::u16string& out)
{
    // ICU takes 32-bit lengths, so a longer text fails here, before the casts, even with replace
    // on.
    if (length > static_cast<size_t>(INT32_MAX)) {
        return false;
    }
    const size_t ascii = AsciiPrefixLength(bytes, length);
    if (ascii == length) {
        // Widened as the string is built, without filling it first.
        out = std::u16string(bytes, bytes + length);
        return true;
    }
    out.resize(length);
    std::copy(bytes, bytes + ascii, out.begin());
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    int32_t substitutions = 0;
    // U_SENTINEL makes ICU report an error at malformed input instead of substituting.
    const UChar32 sub = replace ? REPLACEMENT_CHAR : U_SENTINEL;
    u_strFromUTF8WithSub(AsUChar(out.data() + ascii), static_cast<int32_t>(length - ascii), &written, bytes + ascii,
                         static_cast<int32_t>(length - ascii), sub, &substitutions, &status);
    if (U_FAILURE(status)) {
        return false;
    }
    // Cuts the buffer to what was written: "a" plus a two-byte character takes 3 bytes, starts
    // with 3 units and ends with 1 + 1 = 2.
    out.resize(ascii + static_cast<size_t>(written));
    return true;
}

bool DecodeUTF16(const char16_t* units, size_t count, bool replace, std::u16string& out)
{
    out.assign(units, count);
    for (size_t i = 0; i < out.size(); ++i) {
        // A lead followed by a trail is a valid pair and is skipped whole. A surrogate that
        // reaches the next branch has no partner; U+FFFD is a single unit, so it can be replaced
        // in place.
        if (U16_IS_LEAD(out[i]) && i + 1 < out.size() && U16_IS_TRAIL(out[i + 1])) {
            ++i;
        } else if (U16_IS_SURROGATE(out[i])) {
            if (!replace) {
                return false;
            }
            out[i] = static_cast<char16_t>(REPLACEMENT_CHAR);
        }
    }
    return true;
}

bool DecodeUTF32(const char32_t* units, size_t count, bool replace, std::u16string& out)
{
    out.clear();
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        UChar32 c = static_cast<UChar32>(units[i]);
        // The cast to the signed UChar32 turns values above 0x7FFFFFFF negative, hence the test
        // below zero.
        if (c < 0 || c > 0x10FFFF || U_IS_SURROGATE(c)) {
            if (!replace) {
                return false;
            }
            c = REPLACEMENT_CHAR;
        }
        if (U_IS_BMP(c)) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Above the BMP a character needs two units: U+1F600 becomes 0xD83D 0xDE00.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }
    return true;
}

bool DecodeAnsi(const char* bytes, size_t length, bool replace, std::u16string& out)
{
    // Keeps the buffer size below within ICU's 32-bit limit: at the largest accepted length,
    // 1073741823, twice the length plus one is exactly INT32_MAX.
    if (length > static_cast<size_t>(INT32_MAX) / 2) {
        return false;
    }
    ConverterPtr converter = OpenAnsiConverter();
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default callback already substitutes U+FFFD, so only strict decoding needs another
    // one. If setting it fails, the status stays set and ucnv_toUChars does nothing.
    if (!replace) {
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    // No single-byte or multi-byte encoding yields more UTF-16 units than it has bytes, except
    // for the rare sequences that map to a surrogate pair; twice the length is always enough.
    out.resize(length * 2 + 1);
    int32_t written = ucnv_toUChars(converter.get(), AsUChar(out.data()), static_cast<int32_t>(out.size()),
                                    bytes, static_cast<int32_t>(length), &status);
    if (U_FAILURE(status)) {
        return false;
    }
    out.resize(static_cast<size_t>(written));
    return true;
}

// Bytes left over after the last whole code unit are a truncated character.
bool EndsOnUnitBoundary(size_t leftoverBytes, bool replace, std::u16string& out)
{
    // Five bytes of UTF-16 are two units and one byte over: with replace the result gets a U+FFFD
    // at its end, without it decoding fails.
    if (leftoverBytes == 0) {
        return true;
    }
    if (replace) {
        out.push_back(static_cast<char16_t>(REPLACEMENT_CHAR));
    }
    return replace;
}

bool Decode(const void* bytes, size_t length, EncodingType encoding, bool replace, std::u16string& out)
{
    switch (encoding) {
    case ENC_UTF8:
        return DecodeUTF8(static_cast<const char*>(bytes), length, replace, out);
    case ENC_UTF16:
        // The decoder overwrites out, so the leftover check, which may append to it, has to run
        // second.
        return DecodeUTF16(static_cast<const char16_t*>(bytes), length / 2, replace, out) &&
               EndsOnUnitBoundary(length % 2, replace, out);
    case ENC_UTF32:
        return DecodeUTF32(static_cast<const char32_t*>(bytes), length / 4, replace, out) &&
               EndsOnUnitBoundary(length % 4, replace, out);
    default:
        // Encodings not listed above are treated as ANSI. When that is UTF-8, the direct decoder
        // spares opening a converter.
        if (EncodingInfo::IsAnsiUTF8()) {
            return DecodeUTF8(static_cast<const char*>(bytes), length, replace, out);
        }
        return DecodeAnsi(static_cast<const char*>(bytes), length, replace, out);
    }
}

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

// Case mapping can lengthen a text, as "ß" becomes "SS" in upper case. The first try has 8 spare
// units; on overflow ICU returns the length needed and the second call uses it. Twenty "ß" need 40
// units but get 28 at first, so they take both calls. The empty locale name selects the root
// locale.
std::u16string MapCase(const std::u16string& text, CaseMapper mapper)
{
    std::u16string mapped(text.size() + 8, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = mapper(AsUChar(mapped.data()), static_cast<int32_t>(mapped.size()), AsUChar(text.data()),
                            static_cast<int32_t>(text.size()), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        mapped.resize(static_cast<size_t>(length));
        status = U_ZERO_ERROR;
        length = mapper(AsUChar(mapped.data()), length, AsUChar(text.data()), static_cast<int32_t>(text.size()),
                        "", &status);
    }
    mapped.resize(static_cast<size_t>(length));
    return mapped;
}

} // namespace

WString::WString() : m_isNull(true)
{
}

WString::WString(const char* utf8) : WString(utf8, utf8 ? std::strlen(utf8) : 0, ENC_UTF8)
{
}

// data() is not null even for an empty std::string, so this gives the empty string and not the
// null one.
WString::WString(const std::string& utf8) : WString(utf8.data(), utf8.size(), ENC_UTF8)
{
}

WString::WString(const char16_t* utf16)
    : WString(utf16, utf16 ? std::char_traits<char16_t>::length(utf16) * 2 : 0, ENC_UTF16)
{
}

WString::WString(const std::u16string& utf16) : WString(utf16.data(), utf16.size() * 2, ENC_UTF16)
{
}

WString::WString(const void* bytes, size_t lengthInBytes, EncodingType encoding) : m_isNull(bytes == nullptr)
{
    // Nothing decodes to nothing in every encoding; empty strings are made often (every column's
    // metadata starts with several).
    if (bytes != nullptr && lengthInBytes != 0 && !Decode(bytes, lengthInBytes, encoding, false, m_text)) {
        ThrowInvalidEncoding(encoding);
    }
}

WString WString::FromBytesReplacing(const void* bytes, size_t lengthInBytes, EncodingType encoding)
{
    WString result;
    if (bytes != nullptr) {
        result.m_isNull = false;
        // Decoding can fail even with replacement, for example on a text too long for ICU; the
        // result is then empty but not null.
        if (!Decode(bytes, lengthInBytes, encoding, true, result.m_text)) {
            result.m_text.clear();
        }
    }
    return result;
}

void WString::SetNull()
{
    // IsEmpty and GetLength look at m_text alone, so a null string must not keep its old text.
    m_text.clear();
    m_isNull = true;
}

void WString::Clear()
{
    m_text.clear();
    // Unlike SetNull, this leaves an empty string that counts as given.
    m_isNull = false;
}

char16_t WString::CharAt(int32_t index) const
{
    if (index < 0 || index >= GetLength()) {
        throw ErrorException(DIAG_GENERAL_ERROR, ErrorException::KIT_COMPONENT, "IndexOutOfRange",
                             {WString(std::to_string(index))});
    }
    return m_text[static_cast<size_t>(index)];
}

std::string WString::GetAsUTF8() const
{
    return ToBytes(ENC_UTF8);
}

std::string WString::GetAsAnsiString(EncodingType encoding) const
{
    return ToBytes(encoding);
}

std::u32string WString::GetAsUTF32() const
{
    std::u32string out;
    out.reserve(m_text.size());
    for (size_t i = 0; i < m_text.size();) {
        UChar32 c;
        // Steps over one unit or a whole pair. A lone surrogate comes back as itself and is
        // replaced; one can arise when Substr cuts a pair in half.
        U16_NEXT(m_text.data(), i, m_text.size(), c);
        out.push_back(static_cast<char32_t>(U_IS_SURROGATE(c) ? REPLACEMENT_CHAR : c));
    }
    return out;
}

std::string WString::ToBytes(EncodingType encoding) const
{
    if (encoding == ENC_ANSI && EncodingInfo::IsAnsiUTF8()) {
        encoding = ENC_UTF8;
    }
    switch (encoding) {
    case ENC_UTF8: {
        if (std::all_of(m_text.begin(), m_text.end(), [](char16_t unit) { return unit < 0x80; })) {
            return std::string(m_text.begin(), m_text.end());
        }
        // Three bytes per unit is the upper bound: a BMP character takes at most three, and a pair
        // takes four for its two units. U8_APPEND_UNSAFE checks no capacity, so the buffer must be
        // this large beforehand.
        std::string out(m_text.size() * 3, '\0');
        size_t length = 0;
        for (size_t i = 0; i < m_text.size();) {
            UChar32 c;
            U16_NEXT(m_text.data(), i, m_text.size(), c);
            if (U_IS_SURROGATE(c)) {
                c = REPLACEMENT_CHAR;
            }
            U8_APPEND_UNSAFE(out.data(), length, c);
        }
        out.resize(length);
        return out;
    }
    case ENC_UTF16:
        // The units go out in the machine's own byte order, and lone surrogates are kept as they
        // are.
        return std::string(reinterpret_cast<const char*>(m_text.data()), m_text.size() * 2);
    case ENC_UTF32: {
        std::u32string wide = GetAsUTF32();
        return std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 4);
    }
    default: {
        ConverterPtr converter = OpenAnsiConverter();
        UErrorCode status = U_ZERO_ERROR;
        // ICU's macro gives the worst case for this converter, so one call is enough.
        std::string out(static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(GetLength(),
                                                                          ucnv_getMaxCharSize(converter.get()))),
                        '\0');
        int32_t written = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                          AsUChar(m_text.data()), GetLength(), &status);
        out.resize(U_FAILURE(status) ? 0 : static_cast<size_t>(written));
        return out;
    }
    }
}

int32_t WString::Compare(const WString& other, bool caseSensitive) const
{
    if (m_isNull || other.m_isNull) {
        // With only this string null the result is 0 - 1 = -1, with only the other null it is 1,
        // and two nulls are equal.
        return static_cast<int32_t>(other.m_isNull) - static_cast<int32_t>(m_isNull);
    }
    if (caseSensitive) {
        // Code unit order differs from code point order: surrogate pairs sort before U+E000 to
        // U+FFFF.
        return m_text.compare(other.m_text);
    }
    UErrorCode status = U_ZERO_ERROR;
    // Full case folding can match texts of different length, such as "ß" and "ss".
    return u_strCaseCompare(AsUChar(m_text.data()), GetLength(), AsUChar(other.m_text.data()), other.GetLength(),
                            U_FOLD_CASE_DEFAULT, &status);
}

bool WString::IsEqual(const WString& other, bool caseSensitive) const
{
    return Compare(other, caseSensitive) == 0;
}

int32_t WString::Find(const WString& what, int32_t start) const
{
    // A start equal to the length is allowed; there only an empty search text is found.
    if (start < 0 || start > GetLength()) {
        return npos;
    }
    size_t found = m_text.find(what.m_text, static_cast<size_t>(start));
    return found == std::u16string::npos ? npos : static_cast<int32_t>(found);
}

int32_t WString::Find(char16_t what, int32_t start) const
{
    if (start < 0 || start > GetLength()) {
        return npos;
    }
    size_t found = m_text.find(what, static_cast<size_t>(start));
    return found == std::u16string::npos ? npos : static_cast<int32_t>(found);
}

WString WString::Substr(int32_t start, int32_t count) const
{
    // Starts empty rather than null, so even a null source gives a non-null result.
    WString result(u"");
    if (start < 0 || start >= GetLength() || count == 0) {
        return result;
    }
    size_t length = (count < 0) ? std::u16string::npos : static_cast<size_t>(count);
    result.m_text = m_text.substr(static_cast<size_t>(start), length);
    return result;
}

int32_t WString::Replace(const WString& from, const WString& to)
{
    // An empty text is found at every position, so the loop below would never end.
    if (from.m_text.empty()) {
        return 0;
    }
    int32_t replaced = 0;
    size_t position = 0;
    while ((position = m_text.find(from.m_text, position)) != std::u16string::npos) {
        m_text.replace(position, from.m_text.size(), to.m_text);
        // Continues after the inserted text, so that it isn't searched again: replacing "a" by
        // "aa" in "aba" gives "aabaa" and returns 2.
        position += to.m_text.size();
        ++replaced;
    }
    return replaced;
}

bool WString::StartsWith(const WString& prefix, bool caseSensitive) const
{
    if (prefix.GetLength() > GetLength()) {
        return false;
    }
    // Substr gives a non-null string and Compare tells null from empty, so a null prefix is
    // compared as an empty one and matches every string.
    return Substr(0, prefix.GetLength()).IsEqual(prefix.IsNull() ? WString(u"") : prefix, caseSensitive);
}

bool WString::EndsWith(const WString& suffix, bool caseSensitive) const
{
    if (suffix.GetLength() > GetLength()) {
        return false;
    }
    // An empty suffix makes Substr start at the length, which gives the empty string and so a
    // match.
    return Substr(GetLength() - suffix.GetLength()).IsEqual(suffix.IsNull() ? WString(u"") : suffix,
                                                            caseSensitive);
}

WString& WString::ToUpper()
{
    m_text = MapCase(m_text, u_strToUpper);
    return *this;
}

WString& WString::ToLower()
{
    m_text = MapCase(m_text, u_strToLower);
    return *this;
}

WString& WString::Trim()
{
    auto isBlank = [](char16_t c) { return u_isUWhiteSpace(c) != 0; };
    auto first = std::find_if_not(m_text.begin(), m_text.end(), isBlank);
    auto last = std::find_if_not(m_text.rbegin(), m_text.rend(), isBlank).base();
    // In a text of white space alone, first is the end and last the beginning, so the range would
    // be reversed; the result is then empty.
    m_text = (first < last) ? std::u16string(first, last) : std::u16string();
    return *this;
}

WString& WString::Append(const WString& other)
{
    m_text += other.m_text;
    // Appending makes a null string non-null, even when the other one is null too.
    m_isNull = false;
    return *this;
}

WString operator+(const WString& left, const WString& right)
{
    // A null operand counts as empty, so the sum is never null.
    WString result(left.IsNull() ? WString(u"") : left);
    result.Append(right);
    return result;
}

} // namespace Kit
