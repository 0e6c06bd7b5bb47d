#include "WideUnitChoice.h"

#include "DriverManagerKind.h"

namespace Kit {
namespace {

bool IsAscii(unsigned char byte) { return byte != 0 && byte < 0x80; }

// An ASCII character as a little-endian UTF-32 unit.
bool IsUtf32Ascii(const unsigned char* unit) {
  return IsAscii(unit[0]) && unit[1] == 0 && unit[2] == 0 && unit[3] == 0;
}

}  // namespace

std::optional<WideUnit> DetectWideUnit() {
  switch (DetectDriverManager()) {
    case DriverManagerKind::IODBC:
      return WideUnit::Utf32;
    case DriverManagerKind::UNIX_ODBC:
      return WideUnit::Utf16;
    case DriverManagerKind::UNKNOWN:
      break;
  }
  return std::nullopt;
}

std::optional<WideUnit> WideUnitOfText(const void* text, std::ptrdiff_t length) {
  const auto* bytes = static_cast<const unsigned char*>(text);
  // Four bytes are there as two UTF-16 units: two characters, or one and the terminator.
  if (bytes == nullptr || length == 0 || length == 1 || !IsAscii(bytes[0]) || bytes[1] != 0) return std::nullopt;
  if (bytes[2] != 0 || bytes[3] != 0) return WideUnit::Utf16;
  // As UTF-16 the text ends after one character (or holds a NUL); as UTF-32 a second character
  // follows. A given length of fewer than four characters has not the eight bytes to tell.
  if (length > 0 && length < 4) return std::nullopt;
  return IsUtf32Ascii(bytes + 4) ? std::optional<WideUnit>(WideUnit::Utf32) : std::nullopt;
}

WideUnitChoice& WideUnitChoice::OfProcess() {
  static WideUnitChoice choice;
  return choice;
}

void WideUnitChoice::Choose(const std::string& setting, std::optional<WideUnit> detected) {
  if (setting == "UTF-16" || setting == "utf-16") {
    Settle(WideUnit::Utf16);
  } else if (setting == "UTF-32" || setting == "utf-32") {
    Settle(WideUnit::Utf32);
  } else if (detected) {
    Settle(*detected);
  }
}

void WideUnitChoice::Learn(const void* text, std::ptrdiff_t length) {
  if (m_settled.load()) return;
  if (const std::optional<WideUnit> unit = WideUnitOfText(text, length)) Settle(*unit);
}

void WideUnitChoice::Settle(WideUnit unit) {
  std::lock_guard<std::mutex> lock(m_settling);
  if (m_settled.load()) return;
  SetWideUnit(unit);
  m_settled.store(true);
}

}  // namespace Kit
