#include "CursorNames.h"

#include <algorithm>

namespace Kit {

std::string CursorNames::NameOf(const StmtHandle* stmt) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::string& name = m_names[stmt];
  if (name.empty()) name = "SQL_CUR" + std::to_string(++m_generated);
  return name;
}

bool CursorNames::Set(const StmtHandle* stmt, const std::string& name) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const bool taken = std::any_of(m_names.begin(), m_names.end(),
                                 [&](const auto& entry) { return entry.first != stmt && entry.second == name; });
  if (taken) return false;
  m_names[stmt] = name;
  return true;
}

void CursorNames::Release(const StmtHandle* stmt) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_names.erase(stmt);
}

}  // namespace Kit
