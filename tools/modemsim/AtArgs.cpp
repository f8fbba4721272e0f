#include "AtArgs.h"

#include <cctype>

namespace modemsim {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

std::optional<std::string> Rest(const std::string& line, size_t nameLength) {
  std::string rest = line.substr(nameLength);
  if (!rest.empty() && rest[0] != '?' && rest[0] != '=') return std::nullopt;
  return rest;
}

std::optional<std::string> SetArgs(const std::string& rest) {
  if (rest.empty() || rest[0] != '=') return std::nullopt;
  return rest.substr(1);
}

std::optional<std::string> SetArgs(const std::string& line, size_t nameLength) {
  if (line.size() <= nameLength || line[nameLength] != '=') return std::nullopt;
  return line.substr(nameLength + 1);
}

std::vector<std::string> SplitAtArgs(const std::string& text, std::vector<bool>* quoted) {
  std::vector<std::string> out(1);
  std::vector<bool> q(1, false);
  bool in = false;
  for (char c : text) {
    if (c == '"') {
      in = !in;
      q.back() = true;
    } else if (c == ',' && !in) {
      out.emplace_back();
      q.push_back(false);
    } else {
      out.back() += c;
    }
  }
  for (std::string& a : out) a = Trim(a);
  if (quoted) *quoted = q;
  return out;
}

bool Decimal(const std::string& s, int& v) {
  if (s.empty() || s.size() > 5) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

}  // namespace modemsim
