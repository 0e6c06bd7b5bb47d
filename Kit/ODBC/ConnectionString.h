#pragma once
// An ODBC connection string: "KEY=value;KEY={value; with braces}" with "}}" standing for "}".
// Keys keep their spelling and order; lookups ignore case; the first occurrence of a key wins.

#include <string>
#include <utility>
#include <vector>

namespace Kit {

class ConnectionString {
 public:
  using Entry = std::pair<std::string, std::string>;

  // Throws OdbcError when a braced value is not closed.
  static ConnectionString Parse(const std::string& text);

  const std::vector<Entry>& Entries() const { return m_entries; }
  const std::string* Find(const std::string& key) const;
  // Adds the entry unless the key is already present (the earlier one wins).
  void Add(const std::string& key, const std::string& value);
  void Remove(const std::string& key);
  std::string Compose() const;

 private:
  std::vector<Entry> m_entries;
};

bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace Kit
