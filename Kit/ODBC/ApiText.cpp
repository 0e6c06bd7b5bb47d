/*
 * Converts application strings to UTF-8 on the way in and writes UTF-8 results to application
 * buffers on the way out. Results are encoded first, so lengths, fit and cut are all reckoned in
 * bytes of the target encoding.
 */
#include "ApiText.h"

#include <cstdint>
#include <cstring>

#include "OdbcError.h"
#include "WideChars.h"

namespace Kit {
namespace {

std::basic_string<unsigned char> Encode(const std::string& utf8, bool wide) {
  if (wide) return Utf8ToWideBytes(utf8);
  return {reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size()};
}

// The longest prefix of `bytes` (at most `room` bytes) that ends on a character boundary.
std::size_t CutPoint(const std::basic_string<unsigned char>& bytes, std::size_t room, bool wide) {
  if (!wide) {
    // For 61 C3 A9 with room 2, byte 2 is a continuation byte, so the cut moves back to 1 and
    // drops the whole two-byte character.
    std::size_t cut = room;
    while (cut > 0 && cut < bytes.size() && (bytes[cut] & 0xC0) == 0x80) --cut;
    return cut;
  }
  const std::size_t unit = WideUnitBytes();
  // Rounds down to whole code units: room 7 with 2-byte units gives 6.
  std::size_t cut = room - room % unit;
  if (unit == 2 && cut >= 2) {
    std::uint16_t last;
    std::memcpy(&last, bytes.data() + cut - 2, 2);
    if (last >= 0xD800 && last <= 0xDBFF) cut -= 2;  // keep surrogate pairs whole
  }
  return cut;
}

}  // namespace

std::string ReadText(const void* text, SQLINTEGER length, bool wide) {
  std::string converted;
  const std::string_view read = ReadTextView(text, length, wide, converted);
  if (wide) return converted;
  return std::string(read);
}

std::string_view ReadTextView(const void* text, SQLINTEGER length, bool wide, std::string& converted) {
  if (text == nullptr) return "";
  if (length < 0 && length != SQL_NTS) ThrowOdbcError(DIAG_INVALID_STR_OR_BUF_LENGTH, "Invalid string or buffer length");
  // A count of -1 stands for text that ends at its terminator.
  const std::ptrdiff_t count = length == SQL_NTS ? -1 : length;
  if (wide) {
    converted = WideToUtf8(text, count);
    return converted;
  }
  const char* narrow = static_cast<const char*>(text);
  return count < 0 ? std::string_view(narrow) : std::string_view(narrow, static_cast<std::size_t>(count));
}

OutText OutText::InChars(void* buffer, SQLLEN capacityChars, bool wide) {
  return OutText(buffer, capacityChars * static_cast<SQLLEN>(wide ? WideUnitBytes() : 1), wide);
}

std::size_t OutText::UnitBytes() const { return m_wide ? WideUnitBytes() : 1; }

bool OutText::Write(const std::string& utf8, SQLLEN* fullBytes) const {
  const auto bytes = Encode(utf8, m_wide);
  if (fullBytes != nullptr) *fullBytes = static_cast<SQLLEN>(bytes.size());
  if (m_buffer == nullptr) return false;  // only the length was asked for
  const std::size_t unit = UnitBytes();
  // Without room for a terminator nothing is written, and only a non-empty text counts as cut.
  // This also keeps the unsigned capacity - unit below from wrapping.
  if (m_capacity < static_cast<SQLLEN>(unit)) return !bytes.empty();
  const std::size_t capacity = static_cast<std::size_t>(m_capacity);
  // Five narrow bytes fit a capacity of 6; with 5, four are kept before the terminator. When the
  // text does not fit, it is longer than the room given to CutPoint, so CutPoint reads inside it.
  const bool fits = bytes.size() + unit <= capacity;
  const std::size_t count = fits ? bytes.size() : CutPoint(bytes, capacity - unit, m_wide);
  auto* out = static_cast<unsigned char*>(m_buffer);
  std::memcpy(out, bytes.data(), count);
  std::memset(out + count, 0, unit);
  return !fits;
}

}  // namespace Kit
