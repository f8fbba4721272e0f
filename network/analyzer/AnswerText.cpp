#include "AnswerText.h"

#include <climits>

#include "OwnAnswer.h"

namespace analyzer {

std::optional<std::string_view> LineAt(std::string_view read, size_t offset, std::string_view prefix) {
  if (offset > read.size()) return std::nullopt;
  std::string_view rest = read.substr(offset);
  if (rest.substr(0, prefix.size()) != prefix) return std::nullopt;
  size_t end = rest.find("\r\n");
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}

std::optional<std::string_view> AnswerLine(std::string_view read, std::string_view command,
                                           std::string_view prefix) {
  // "\r\n+WS46: (12,22,25)\r\n\r\nOK\r\nAT#WS46?\r\r\n#WS46: 2\r\n": the answer to
  // the previous command came late, before this one's echo.
  const size_t echo = FindOwnEcho(read, command);
  if (echo == std::string_view::npos) return std::nullopt;
  return LineAt(read, echo + command.size() + 2, prefix);
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::optional<int> WholeInt(std::string_view s) {
  s = TrimBlanks(s);
  if (s.empty() || s.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

int LeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > INT_MAX) v = INT_MAX + 1LL;  // clamp, never overflow
  }
  if (negative) v = -v;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

std::string FixDbm(std::string_view s) {
  std::string out(s);
  for (size_t p = out.find("dbm"); p != std::string::npos; p = out.find("dbm", p + 3)) out[p + 1] = 'B';
  return out;
}

std::vector<Field> SplitFields(std::string_view params) {
  std::vector<Field> fields;
  size_t i = 0;
  const size_t n = params.size();
  for (;;) {
    while (i < n && params[i] == ' ') ++i;
    Field f;
    if (i < n && params[i] == '"') {
      f.quoted = true;
      size_t close = std::string_view::npos;
      for (size_t q = params.find('"', i + 1); q != std::string_view::npos; q = params.find('"', q + 1)) {
        size_t after = q + 1;
        while (after < n && params[after] == ' ') ++after;
        if (after == n || params[after] == ',' || params[after] == ')') {
          close = q;
          break;
        }
      }
      if (close == std::string_view::npos) {  // no closing quote: the rest
        f.text = std::string(params.substr(i + 1));
        fields.push_back(std::move(f));
        return fields;
      }
      f.text = std::string(params.substr(i + 1, close - i - 1));
      i = close + 1;
      while (i < n && params[i] == ' ') ++i;
    } else {
      size_t comma = params.find(',', i);
      size_t end = comma == std::string_view::npos ? n : comma;
      f.text = std::string(TrimBlanks(params.substr(i, end - i)));
      i = end;
    }
    fields.push_back(std::move(f));
    if (i >= n || params[i] != ',') return fields;
    ++i;
  }
}

}  // namespace analyzer
