#include "ConnectionString.h"

#include <algorithm>
#include <cctype>

#include "OdbcError.h"

namespace Kit {
namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Reads a braced value starting at the "{" at `pos`; leaves `pos` after the closing "}".
std::string ReadBraced(const std::string& text, std::size_t& pos) {
  std::string value;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] != '}') {
      value += text[pos];
    } else if (pos + 1 < text.size() && text[pos + 1] == '}') {
      value += '}';
      ++pos;
    } else {
      ++pos;
      return value;
    }
  }
  ThrowOdbcError(DIAG_UNABLE_TO_ESTABLISH_CONN, "Unterminated braces in the connection string");
}

bool NeedsBraces(const std::string& value) {
  return value.find_first_of(";{}") != std::string::npos ||
         (!value.empty() && (IsSpace(value.front()) || IsSpace(value.back())));
}

}  // namespace

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

ConnectionString ConnectionString::Parse(const std::string& text) {
  ConnectionString result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t eq = text.find_first_of("=;", pos);
    if (eq == std::string::npos || text[eq] == ';') {  // an empty or value-less part is skipped
      pos = eq == std::string::npos ? text.size() : eq + 1;
      continue;
    }
    const std::string key = Trim(text.substr(pos, eq - pos));
    pos = eq + 1;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    std::string value;
    if (pos < text.size() && text[pos] == '{') {
      value = ReadBraced(text, pos);
      while (pos < text.size() && text[pos] != ';') ++pos;  // text after the braces is not part of the value
    } else {
      const std::size_t end = std::min(text.find(';', pos), text.size());
      value = Trim(text.substr(pos, end - pos));
      pos = end;
    }
    if (pos < text.size()) ++pos;  // the ";"
    if (!key.empty()) result.Add(key, value);
  }
  return result;
}

const std::string* ConnectionString::Find(const std::string& key) const {
  for (const auto& entry : m_entries) {
    if (EqualsNoCase(entry.first, key)) return &entry.second;
  }
  return nullptr;
}

void ConnectionString::Add(const std::string& key, const std::string& value) {
  if (Find(key) == nullptr) m_entries.emplace_back(key, value);
}

void ConnectionString::Remove(const std::string& key) {
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return EqualsNoCase(e.first, key); }),
                  m_entries.end());
}

std::string ConnectionString::Compose() const {
  std::string out;
  for (const auto& [key, value] : m_entries) {
    if (!out.empty()) out += ';';
    out += key;
    out += '=';
    if (!NeedsBraces(value)) {
      out += value;
      continue;
    }
    out += '{';
    for (char c : value) {
      out += c;
      if (c == '}') out += '}';
    }
    out += '}';
  }
  return out;
}

}  // namespace Kit
