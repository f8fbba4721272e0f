#include "Unsolicited.h"

namespace {

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

bool EndsWithLoneCr(std::string_view text, size_t end) {
  return end < text.size() && text[end] == '\r' && (end + 1 == text.size() || text[end + 1] != '\n');
}

int UnsolicitedResultLines(std::string_view line, bool numericResult) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  // "AT+CGSN\r2\r0\r": with numeric results a RING is its digit and a CR.
  if (numericResult && line == "2") return 1;
  // 3GPP TS 27.007 and 27.005 unsolicited results.
  static constexpr std::string_view kBare[] = {"RING", "NO CARRIER"};
  for (std::string_view b : kBare)
    if (line == b) return 1;
  static constexpr std::string_view kWithPdu[] = {"+CMT:", "+CDS:", "+CBM:"};
  for (std::string_view p : kWithPdu)
    if (StartsWith(line, p)) return 2;
  static constexpr std::string_view kTagged[] = {
      "+CMTI:", "+CDSI:", "+CBMI:", "+CREG:", "+CGREG:", "+CEREG:", "+C5GREG:", "+CLIP:", "+CRING:",
      "+CCWA:", "+CUSD:", "+CIEV:", "+CGEV:", "+CSSI:", "+CSSU:", "+CTZV:", "+CTZE:"};
  for (std::string_view p : kTagged)
    if (StartsWith(line, p)) return 1;
  return 0;
}

std::string WithoutUnsolicitedLines(std::string_view text, bool numeric) {
  std::string out;
  out.reserve(text.size());
  int skip = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    size_t next = end;
    while (next < text.size() && (text[next] == '\r' || text[next] == '\n')) ++next;
    if (!line.empty()) {
      if (skip == 0) skip = UnsolicitedResultLines(line, numeric && EndsWithLoneCr(text, end));
      if (skip > 0) {
        --skip;
        pos = next;
        continue;
      }
    }
    out.append(text.substr(pos, next - pos));
    pos = next;
  }
  return out;
}
