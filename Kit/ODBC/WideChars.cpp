/*
 * Converts text between UTF-8 and the driver manager's wide characters, whose width is one
 * process-wide setting. WideToUtf8 picks the UTF-16 or UTF-32 reader by that setting, and both
 * feed code points to AppendUtf8. Utf8ToWideBytes goes the other way, taking code points from
 * NextCodePoint and appending units as raw bytes. The width has to be set before text is
 * converted, as nothing in the text is examined to find it.
 */
#include "WideChars.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace Kit {
namespace {

// Atomic because any thread may convert text while another sets the unit.
std::atomic<WideUnit> g_unit{WideUnit::Utf16};

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  // Surrogates and values past the Unicode range have no UTF-8 form. Unpaired halves from
  // Utf16ToUtf8 end up here.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one code point at `pos`, advancing it; ill-formed bytes give U+FFFD.
char32_t NextCodePoint(const std::string& s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos++]);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
  if (extra < 0) return kReplacement;
  // Keeps the lead's payload bits: mask 0x1F for one extra byte, 0x0F for two, 0x07 for three.
  char32_t cp = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed, so it is decoded next: E2 41 gives U+FFFD, then "A".
    if (pos >= s.size() || (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80) return kReplacement;
    cp = (cp << 6) | (static_cast<unsigned char>(s[pos++]) & 0x3F);
  }
  // Smallest value each length may carry, indexed by `extra`; E0 80 80 decodes to 0, below 0x800,
  // and is refused as overlong.
  static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

std::string Utf16ToUtf8(const std::uint16_t* text, std::ptrdiff_t length) {
  std::string out;
  for (std::ptrdiff_t i = 0; length < 0 ? text[i] != 0 : i < length; ++i) {
    char32_t cp = text[i];
    // Keeps the pair test from using a unit past the given length or taking the terminator for a
    // second half.
    const bool hasNext = length < 0 ? text[i + 1] != 0 : i + 1 < length;
    if (cp >= 0xD800 && cp <= 0xDBFF && hasNext && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Utf32ToUtf8(const std::uint32_t* text, std::ptrdiff_t length) {
  std::string out;
  for (std::ptrdiff_t i = 0; length < 0 ? text[i] != 0 : i < length; ++i) AppendUtf8(out, text[i]);
  return out;
}

template <typename Unit>
void AppendUnit(std::basic_string<unsigned char>& out, Unit unit) {
  unsigned char bytes[sizeof(Unit)];
  std::memcpy(bytes, &unit, sizeof(Unit));
  out.append(bytes, sizeof(Unit));
}

}  // namespace

void SetWideUnit(WideUnit unit) { g_unit.store(unit); }

WideUnit CurrentWideUnit() { return g_unit.load(); }

std::size_t WideUnitBytes() { return CurrentWideUnit() == WideUnit::Utf16 ? 2 : 4; }

std::string WideToUtf8(const void* text, std::ptrdiff_t length) {
  if (text == nullptr) return {};
  if (CurrentWideUnit() == WideUnit::Utf16) return Utf16ToUtf8(static_cast<const std::uint16_t*>(text), length);
  return Utf32ToUtf8(static_cast<const std::uint32_t*>(text), length);
}

std::basic_string<unsigned char> Utf8ToWideBytes(const std::string& utf8) {
  std::basic_string<unsigned char> out;
  // Read once, so one result never mixes widths if the unit changes meanwhile.
  const bool utf16 = CurrentWideUnit() == WideUnit::Utf16;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = NextCodePoint(utf8, pos);
    if (!utf16) {
      AppendUnit<std::uint32_t>(out, cp);
    } else if (cp < 0x10000) {
      AppendUnit<std::uint16_t>(out, static_cast<std::uint16_t>(cp));
    } else {
      // Reverses the pairing: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and
      // lower ten bits 0x200 give DE00.
      AppendUnit<std::uint16_t>(out, static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      AppendUnit<std::uint16_t>(out, static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

}  // namespace Kit
