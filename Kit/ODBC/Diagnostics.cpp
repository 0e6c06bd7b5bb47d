/*
 * Keeps a handle's records with errors ahead of warnings, so that record 1 is an error whenever
 * there is one. Add shortens an overlong message before it files the record, and Record hands out
 * pointers that hold only until the next Add or Clear.
 */
#include "Diagnostics.h"

#include <algorithm>
#include <cstring>

namespace Kit {

void Diagnostics::Clear() {
  m_records.clear();
  returnCode = SQL_SUCCESS;
  rowCount = 0;
}

void Diagnostics::Add(DiagRecord record) {
  if (record.message.size() > MAX_MESSAGE_BYTES) CutMessage(record);
  // stable: among errors and among warnings the order of posting is kept
  const auto firstWarning = std::find_if(m_records.begin(), m_records.end(),
                                         [](const DiagRecord& r) { return r.IsWarning(); });
  // With error A and warning B stored, a new error C goes before B, giving A, C, B; a new warning
  // goes last.
  m_records.insert(record.IsWarning() ? m_records.end() : firstWarning, std::move(record));
}

bool Diagnostics::HasWarnings() const {
  return std::any_of(m_records.begin(), m_records.end(), [](const DiagRecord& r) { return r.IsWarning(); });
}

bool Diagnostics::HasErrors() const {
  return std::any_of(m_records.begin(), m_records.end(), [](const DiagRecord& r) { return !r.IsWarning(); });
}

// Cut at a character boundary; the whole text goes to the log first.
void Diagnostics::CutMessage(DiagRecord& record) const {
  if (ILogger* log = m_log ? m_log() : nullptr) {
    log->LogWarning("Kit", "Diagnostics", "Add", "%s message of %zu bytes cut for the application; full text: %s",
                    record.sqlState.c_str(), record.message.size(), record.message.c_str());
  }
  // The mark has 24 bytes, so the cut starts at 32742. If a three-byte character begins at 32741,
  // the byte at 32742 is a continuation byte; the loop steps back to 32741 and drops the whole
  // character.
  std::size_t cut = MAX_MESSAGE_BYTES - std::strlen(CUT_MARK);
  while (cut > 0 && (static_cast<unsigned char>(record.message[cut]) & 0xC0) == 0x80) --cut;
  record.message.replace(cut, std::string::npos, CUT_MARK);
}

const DiagRecord* Diagnostics::Record(SQLSMALLINT number) const {
  // The sign is tested first, as the cast would make a negative number huge.
  if (number < 1 || static_cast<std::size_t>(number) > m_records.size()) return nullptr;
  return &m_records[static_cast<std::size_t>(number) - 1];
}

const char* ClassOrigin(const std::string& sqlState) {
  return sqlState.compare(0, 2, "IM") == 0 || sqlState.compare(0, 2, "HY") == 0 ? "ODBC 3.0" : "ISO 9075";
}

const char* SubclassOrigin(const std::string& sqlState) {
  // the ODBC-defined subclasses of ISO classes
  static const char* const kOdbcStates[] = {"01S00", "01S01", "01S02", "01S06", "01S07", "07S01", "08S01",
                                            "21S01", "21S02", "25S01", "25S02", "25S03", "42S01", "42S02",
                                            "42S11", "42S12", "42S21", "42S22"};
  // These classes belong to ODBC entirely, so their subclasses need no listing.
  if (sqlState.compare(0, 2, "HY") == 0 || sqlState.compare(0, 2, "IM") == 0) return "ODBC 3.0";
  for (const char* state : kOdbcStates) {
    if (sqlState == state) return "ODBC 3.0";
  }
  return "ISO 9075";
}

}  // namespace Kit
