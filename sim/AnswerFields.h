#pragma once
// Reading the fields of a module's answer line: the blanks a module puts
// around fields (spaces and tabs) and the plain decimal fields.

#include <cstddef>
#include <string_view>

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One to maxDigits decimal digits, nothing else.
inline bool AllDigits(std::string_view s, size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return false;
  for (char c : s)
    if (!IsDigit(c)) return false;
  return true;
}
