#pragma once
// The cursor names of one connection's statements. A name belongs to one statement at a time;
// a statement that was never given one gets a generated name when it is first asked for.
// Its own lock, taken under no other, lets a statement's call see the names of the others.

#include <map>
#include <mutex>
#include <string>

namespace Kit {

class StmtHandle;

class CursorNames {
 public:
  // The statement's name, generated ("SQL_CUR" and a number unique on the connection) when it
  // has none.
  std::string NameOf(const StmtHandle* stmt);
  // Gives the statement `name` in place of its old one; false when another statement holds it.
  bool Set(const StmtHandle* stmt, const std::string& name);
  // The statement goes, and its name becomes free.
  void Release(const StmtHandle* stmt);

 private:
  std::mutex m_mutex;
  std::map<const StmtHandle*, std::string> m_names;
  unsigned long m_generated = 0;
};

}  // namespace Kit
