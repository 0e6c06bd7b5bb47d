#pragma once
// How the driver learns the width of the driver manager's wide characters, once per process:
// the setting "DriverManagerEncoding" wins; else the driver manager's library, found in the
// process by a symbol only it exports, also when loaded with local symbols; else (a driver
// manager linked into the application, its symbols hidden) the shape of the first wide string
// it passes at a connect that tells, with UTF-16 until then. A unit once settled never changes, so the strings of handles already
// in use keep the unit they were read in.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "WideChars.h"

namespace Kit {

// The unit of the driver manager DetectDriverManager finds; nullopt when it finds none.
std::optional<WideUnit> DetectWideUnit();

// What the bytes of a wide string that starts with two ASCII characters show of its unit: a
// UTF-16 unit of ASCII holds one zero byte, a UTF-32 unit three. nullopt when they tell nothing
// (an empty string, a single character, a start that is not ASCII). `length` counts characters,
// negative for a string ended by a zero unit. Reads the first eight bytes at most; of a
// terminated UTF-16 string of one character, the four bytes after it too.
std::optional<WideUnit> WideUnitOfText(const void* text, std::ptrdiff_t length);

class WideUnitChoice {
 public:
  // The driver's one choice.
  static WideUnitChoice& OfProcess();

  // At start-up, with the setting's value and what DetectWideUnit found.
  void Choose(const std::string& setting, std::optional<WideUnit> detected);
  // At a wide connect, before its strings are read: settles the unit from the text's shape
  // while it is not settled yet.
  void Learn(const void* text, std::ptrdiff_t length);

 private:
  void Settle(WideUnit unit);

  std::atomic<bool> m_settled{false};
  std::mutex m_settling;
};

}  // namespace Kit
