#pragma once
// Text crossing the API: application strings in (narrow UTF-8 or wide) and results out,
// with the standard truncation rules.

#include <string>
#include <string_view>

#include "OdbcHeaders.h"

namespace Kit {

// Reads an input string; `length` counts characters (code units) or is SQL_NTS.
// A null pointer reads as the empty text. Other negative lengths are HY090.
std::string ReadText(const void* text, SQLINTEGER length, bool wide);
// The same without copying a narrow text: a view of the application's own buffer, or of
// `converted` for a wide text. Never a null view: a null pointer reads as "".
std::string_view ReadTextView(const void* text, SQLINTEGER length, bool wide, std::string& converted);

// Where a call writes one text result. The capacity always counts bytes; callers whose
// lengths count characters convert with UnitBytes().
class OutText {
 public:
  OutText(void* buffer, SQLLEN capacityBytes, bool wide)
      : m_buffer(buffer), m_capacity(capacityBytes), m_wide(wide) {}

  // For calls whose buffer length counts characters.
  static OutText InChars(void* buffer, SQLLEN capacityChars, bool wide);

  std::size_t UnitBytes() const;
  SQLLEN ToChars(SQLLEN bytes) const { return bytes / static_cast<SQLLEN>(UnitBytes()); }

  // Writes as much as fits with a terminator, never splitting a character. Stores the full
  // length in bytes (without terminator) in `fullBytes`; returns true when the text was cut.
  bool Write(const std::string& utf8, SQLLEN* fullBytes) const;

 private:
  void* m_buffer;
  SQLLEN m_capacity;
  bool m_wide;
};

}  // namespace Kit
