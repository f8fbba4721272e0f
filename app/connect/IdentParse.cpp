#include "IdentParse.h"

#include <algorithm>

#include "OwnAnswer.h"
#include "Unsolicited.h"

namespace ident {

std::string_view AsText(std::string_view answer) {
  size_t z = answer.find('\0');
  return z == std::string_view::npos ? answer : answer.substr(0, z);
}

std::string Slice(std::string_view answer, size_t cutFrom, size_t textAt) {
  std::string_view a = AsText(answer);
  size_t end = cutFrom < a.size() ? a.find("\r\n", cutFrom) : std::string_view::npos;
  if (end == std::string_view::npos) end = a.size();
  if (textAt >= end) return {};
  return std::string(a.substr(textAt, end - textAt));
}

std::string_view TailFromLineEnd(std::string_view answer, size_t offset) {
  std::string_view a = AsText(answer);
  if (offset >= a.size()) return {};
  size_t p = a.find("\r\n", offset);
  return p == std::string_view::npos ? std::string_view{} : a.substr(p);
}

namespace {
// Past the line end at end: CR LF, or CR or LF alone (numeric results end
// with a CR alone).
size_t PastLineEnd(std::string_view a, size_t end) {
  return a.compare(end, 2, "\r\n") == 0 ? end + 2 : end + 1;
}
}  // namespace

size_t AnswerOffset(std::string_view answer, std::string_view command, size_t offset, bool numeric) {
  std::string_view a = AsText(answer);
  const size_t echo = FindOwnEcho(a, command);
  if (echo == std::string_view::npos) return offset;
  size_t p = echo + offset;
  // "AT+CGSN\r\r\nRING\r\n\r\n356938035643809\r\n": the lines of the
  // unsolicited result, then the blank line that starts the answer.
  for (;;) {
    if (p >= a.size()) return p;
    size_t end = a.find_first_of("\r\n", p);
    const size_t length = end == std::string_view::npos ? std::string_view::npos : end - p;
    int lines = UnsolicitedResultLines(a.substr(p, length), numeric && EndsWithLoneCr(a, end));
    if (lines == 0) return p;
    while (lines-- > 0) {
      if (end == std::string_view::npos) return a.size();
      p = PastLineEnd(a, end);
      if (lines > 0) end = a.find_first_of("\r\n", p);
    }
    if (a.compare(p, 2, "\r\n") == 0) p += 2;
  }
}

std::string_view PastUnsolicitedLines(std::string_view text, bool numeric) {
  for (;;) {
    const size_t b = text.find_first_not_of("\r\n");
    if (b == std::string_view::npos) return {};
    text.remove_prefix(b);
    const size_t end = text.find_first_of("\r\n");
    int lines = UnsolicitedResultLines(text.substr(0, end), numeric && EndsWithLoneCr(text, end));
    if (lines == 0) return text;
    while (lines-- > 0) {
      const size_t e = text.find_first_of("\r\n");
      if (e == std::string_view::npos) return {};
      text.remove_prefix(PastLineEnd(text, e));
    }
  }
}

namespace {

// Skips prefix plus extra characters; reports whether it was there.
bool SkipPrefix(std::string& text, std::string_view prefix, size_t extra) {
  if (text.compare(0, prefix.size(), prefix) != 0 || text.size() < prefix.size()) return false;
  text.erase(0, std::min(text.size(), prefix.size() + extra));
  return true;
}

void QuoteRule(std::string& text) {
  if (text.empty() || text[0] != '"') return;
  text.erase(0, 1);
  size_t q = text.find('"');
  if (q != std::string::npos) text.resize(q);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool IsFinalResultCode(std::string_view text, bool numeric) {
  const std::string t = TrimBlanks(text);
  if (t == "OK" || t == "ERROR") return true;
  // "AT+CGSN\r0\r": in numeric form the result is the value's whole line.
  if (numeric && t.size() == 1 && std::string_view("0134678").find(t[0]) != std::string_view::npos)
    return true;
  for (std::string_view tag : {"+CME ERROR:", "+CMS ERROR:"})
    if (t.compare(0, tag.size(), tag) == 0) return true;
  return false;
}

bool IsNoValue(std::string_view text, bool numeric) {
  size_t p = 0;
  while (p < text.size()) {
    size_t end = text.find_first_of("\r\n", p);
    if (end == std::string_view::npos) end = text.size();
    const std::string line = TrimBlanks(text.substr(p, end - p));
    if (!line.empty() && !IsFinalResultCode(line, numeric) &&
        UnsolicitedResultLines(line, numeric && EndsWithLoneCr(text, end)) == 0)
      return false;
    p = end + 1;
  }
  return true;
}

namespace {
// "AT+CGMM\r\r\nOK\r\n", "AT+CGMM\r0\r", "AT+CGSN\r2\r0\r": the module has no
// value to give.
std::string NoResultCode(std::string text, bool numeric) {
  return IsNoValue(text, numeric) ? std::string() : text;
}
}  // namespace

std::string PrefixedText(std::string_view answer, size_t offset, std::string_view prefix,
                         bool numeric, size_t prefixExtra) {
  std::string text = Slice(answer, offset, offset);
  if (SkipPrefix(text, prefix, prefixExtra)) QuoteRule(text);
  return NoResultCode(std::move(text), numeric);
}

std::optional<int> ParseYlc(std::string_view answer, size_t offset) {
  std::string text = Slice(answer, offset, offset);
  if (!SkipPrefix(text, "+YLC:", 0)) return std::nullopt;
  QuoteRule(text);
  if (!text.empty() && text[0] == '0') return 0;
  if (!text.empty() && text[0] == '1') return 1;
  return std::nullopt;
}

namespace {
// The model-list rule on the line: "+CGMM: \"A\",\"B\"" gives "A,.".
std::string ModelText(std::string text) {
  if (!SkipPrefix(text, "+CGMM:", 1)) return text;
  if (text.empty() || text[0] != '"') return text;
  text.erase(0, 1);
  size_t q = text.find("\",\"");
  if (q == std::string::npos) {
    size_t end = text.find('"');
    if (end != std::string::npos) text.resize(end);
    return text;
  }
  size_t r = text.size() - q;
  text.resize(q);
  text += r >= 5 ? ",..." : r == 4 ? ",.." : ",.";
  return text;
}

std::string RevisionText(std::string text) {
  if (!SkipPrefix(text, "+CGMR:", 1)) return text;
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  if (e - b >= 1 && text[b] == '"' && text[e - 1] == '"')
    return e - b >= 2 ? text.substr(b + 1, e - b - 2) : std::string{};
  return text;
}
}  // namespace

// The result code is looked for once the tag and the quotes are off:
// "+CGMM: ERROR" and "+CGMR: \"+CME ERROR: 10\"" carry no value either.
std::string ParseModel(std::string_view answer, size_t offset, bool numeric) {
  return NoResultCode(ModelText(Slice(answer, offset, offset)), numeric);
}

std::string ParseRevision(std::string_view answer, size_t offset, bool numeric) {
  return NoResultCode(RevisionText(Slice(answer, offset, offset)), numeric);
}

std::string ParseSwPackage(std::string_view answer, size_t offset, bool numeric) {
  std::string_view a = AsText(answer);
  if (offset >= a.size()) return {};
  std::string_view rest = a.substr(offset);
  // "25.30.226-P0F.225200\r\nM0F...": the release ends at "-P"; a module
  // that sends the release alone ("25.30.226\r\n\r\nOK") ends it at its line end,
  // so the result code never shows as part of the release.
  size_t p = std::min(rest.find("-P"), rest.find_first_of("\r\n"));
  return NoResultCode(std::string(p == std::string_view::npos ? rest : rest.substr(0, p)), numeric);
}

std::optional<std::string> DigitRule(std::string_view answer, bool numeric) {
  std::string_view a = AsText(answer);
  // "\r\n+CME ERROR: 10\r\n", "0\r": the digits of a result are no IMEI.
  if (IsNoValue(a, numeric)) return std::nullopt;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t first = 0;
  while (first < a.size() && !isDigit(a[first])) ++first;
  if (first == a.size()) return std::nullopt;
  size_t len = static_cast<size_t>(std::count_if(a.begin() + first, a.end(), isDigit));
  return std::string(a.substr(first, len));
}

std::optional<std::string> OkRule(std::string_view answer) {
  std::string_view a = AsText(answer);
  size_t first = a.find("OK");
  if (first == std::string_view::npos) return std::nullopt;
  size_t last = a.rfind("OK");
  std::string_view part;
  if (last != first) {
    // Between the two, less the character just before the last one.
    size_t from = first + 2;
    size_t to = last > 0 ? last - 1 : 0;
    part = to > from ? a.substr(from, to - from) : std::string_view{};
  } else {
    part = a.substr(0, first);
  }
  std::string text;
  for (char c : part)
    if (c != '\r' && c != '\n') text += c;
  if (IsNoValue(text)) return std::nullopt;
  return text;
}

std::string TrimBlanks(std::string_view text) {
  const std::string_view ws = " \t\r\n";
  const size_t b = text.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b, text.find_last_not_of(ws) - b + 1));
}

std::string Cut(std::string_view text, size_t width) {
  return std::string(text.substr(0, width ? std::min(text.size(), width - 1) : 0));
}

}  // namespace ident
