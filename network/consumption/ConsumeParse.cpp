#include "ConsumeParse.h"

#include <climits>
#include <vector>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A field without its blanks and, when it has them, its quotes.
std::string_view Bare(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  return s;
}

std::vector<std::string_view> SplitCommas(std::string_view s) {
  std::vector<std::string_view> out;
  for (;;) {
    const size_t c = s.find(',');
    out.push_back(s.substr(0, c));
    if (c == std::string_view::npos) return out;
    s.remove_prefix(c + 1);
  }
}

struct Line {
  std::string_view text;
  bool ended;  // a CR or LF follows it
};

// The answer's lines, whatever ends them (CR LF, a lone CR or LF).
std::vector<Line> Lines(std::string_view answer) {
  std::vector<Line> out;
  while (!answer.empty()) {
    const size_t e = answer.find_first_of("\r\n");
    if (e == std::string_view::npos) {
      out.push_back({answer, false});
      break;
    }
    if (e > 0) out.push_back({answer.substr(0, e), true});
    answer.remove_prefix(e + 1);
  }
  return out;
}

// The text after prefix on the first line that starts with it (blanks
// before it allowed); nullopt when there is none.
std::optional<Line> AfterPrefix(std::string_view answer, std::string_view prefix) {
  for (const Line& l : Lines(answer)) {
    const std::string_view t = Trim(l.text);
    if (t.substr(0, prefix.size()) == prefix) return Line{t.substr(prefix.size()), l.ended};
  }
  return std::nullopt;
}

// A module that shows a stored command as it was sent writes its quotes
// and backslashes as \22 and \5C; the parsers read the plain form.
std::string Unescaped(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 2 < s.size()) {
      const std::string_view code = s.substr(i + 1, 2);
      if (code == "22") {
        out += '"';
        i += 2;
        continue;
      }
      if (code == "5C" || code == "5c") {
        out += '\\';
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

int LeadingNumber(std::string_view text) {
  text = Trim(text);
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    if (v > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(v);
}

int ParseEnaConsume(std::string_view answer, EnaConsumeValues& out) {
  // "#ENACONSUME: 2,1,12"; blanks after the colon or the commas vary.
  const std::optional<Line> l = AfterPrefix(answer, "#ENACONSUME:");
  if (!l) return kEnaNoLine;
  const std::vector<std::string_view> f = SplitCommas(l->text);
  if (f.size() < 2) return kEnaNoFirstComma;
  if (f.size() < 3) return kEnaNoSecondComma;
  if (!l->ended) return kEnaNoLineEnd;
  const std::string_view state = Bare(f[0]), mode = Bare(f[1]), period = Bare(f[2]);
  if (state.empty() || mode.empty() || period.empty()) return kEnaEmptyField;
  out.state = LeadingNumber(state);
  out.mode = LeadingNumber(mode);
  out.period = LeadingNumber(period);
  out.periodText = std::string(period);
  return kEnaParsed;
}

bool ParseIpConsumeCfg(std::string_view answer, std::string& address, std::string& port) {
  // "#IPCONSUMECFG: 1,0,"10.0.0.1",80,0": the address is the first quoted
  // field, the port the one after it (to its comma or the line's end).
  const std::optional<Line> l = AfterPrefix(answer, "#IPCONSUMECFG:");
  if (!l) return false;
  const std::string_view t = l->text;
  const size_t open = t.find('"');
  if (open == std::string_view::npos) return false;
  const size_t close = t.find('"', open + 1);
  if (close == std::string_view::npos) return false;
  std::string_view rest = Trim(t.substr(close + 1));
  if (rest.empty() || rest.front() != ',') return false;
  rest.remove_prefix(1);
  address = std::string(t.substr(open + 1, close - open - 1));
  port = std::string(Bare(rest.substr(0, rest.find(','))));
  return true;
}

bool ParseConsumeCfgLine(std::string_view line, ConsumeRule& out) {
  const std::optional<Line> l = AfterPrefix(line, "#CONSUMECFG:");
  if (!l) return false;
  const std::vector<std::string_view> f = SplitCommas(l->text);
  if (f.size() < 6) return false;
  int v[6];
  for (int i = 0; i < 6; ++i) {
    const std::string_view field = Bare(f[static_cast<size_t>(i)]);
    if (field.empty()) return false;
    v[i] = LeadingNumber(field);
  }
  out = ConsumeRule{v[0], v[1], v[2], v[3], v[4], v[5]};
  return true;
}

bool ParseConsumeCfg(std::string_view answer, ConsumeRules& out) {
  ConsumeRules read{};
  bool seen[kConsumeRules] = {};
  for (const Line& l : Lines(answer)) {
    ConsumeRule r;
    if (!ParseConsumeCfgLine(l.text, r)) {
      // A rule's line that cannot be read makes the whole answer unusable.
      if (Trim(l.text).substr(0, 12) == "#CONSUMECFG:") return false;
      continue;
    }
    // The module lists the rules in order; a rule listed twice keeps its
    // first line.
    if (r.ruleId < 1 || r.ruleId > kConsumeRules || seen[r.ruleId - 1]) continue;
    seen[r.ruleId - 1] = true;
    read[static_cast<size_t>(r.ruleId - 1)] = r;
  }
  for (bool s : seen)
    if (!s) return false;
  out = read;
  return true;
}

bool ParseBlockConsume(std::string_view entry, ConsumeAction& a) {
  // "AT#BLOCKCONSUME=7,1": service, then block (1) or unblock (0).
  const size_t p = entry.find("BLOCKCONSUME=");
  if (p == std::string_view::npos) return false;
  const std::string_view q = entry.substr(p + 13);
  const size_t c = q.find(',');
  if (q.empty() || c == std::string_view::npos) return false;
  const std::string_view service = Trim(q.substr(0, c));
  const std::string_view block = Trim(q.substr(c + 1)).substr(0, 1);
  if (service.empty() || block.empty()) return false;
  a.kind = kActionBlock;
  a.service = LeadingNumber(service);
  a.block = LeadingNumber(block);
  return true;
}

bool ParseSmsAlert(std::string_view entry, ConsumeAction& a) {
  // "AT+CMGF=1;#CMGS=+123,"Limit"": the number up to the comma, then the
  // text between its quotes, which stand right before the command's own
  // closing quote.
  const size_t p = entry.find("CMGS=");
  if (p == std::string_view::npos) return false;
  const std::string_view s = entry.substr(p + 5);
  const size_t c = s.find(',');
  if (c == std::string_view::npos) return false;
  const std::string_view number = Trim(s.substr(0, c));
  const std::string_view rest = Trim(s.substr(c + 1));
  if (number.empty() || rest.empty()) return false;
  std::string_view text;
  if (rest.front() == '"') {
    const size_t e = rest.find("\"\"", 1);
    text = rest.substr(1, e == std::string_view::npos ? std::string_view::npos : e - 1);
    if (e == std::string_view::npos)
      while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  } else {
    // A text without quotes ends at the command's closing quote.
    text = rest.substr(0, rest.find('"'));
  }
  a.kind = kActionSms;
  a.telephoneNumber = std::string(number);
  a.smsText = std::string(text);
  return true;
}

bool ParseTcpAlert(std::string_view entry, ConsumeAction& a) {
  // "AT#SGACT=1,1;#SSENDLINE="Limit"": the line's text between its quotes.
  const size_t p = entry.find("AT#SGACT=");
  if (p == std::string_view::npos) return false;
  const size_t c = entry.find("#SSENDLINE=", p + 9);
  if (c == std::string_view::npos) return false;
  const std::string_view q = entry.substr(c + 11);
  std::string_view text = q;
  const size_t d = q.find('"');
  if (d != std::string_view::npos) {
    const std::string_view t = q.substr(d + 1);
    text = t.substr(0, t.find('"'));
  }
  a.kind = kActionTcp;
  a.tcpText = std::string(text);
  return true;
}

bool ParseEvMoni(std::string_view answer, ConsumeActions& out) {
  ConsumeActions read{};
  bool seen[kConsumeActions] = {};
  for (const Line& l : Lines(answer)) {
    const std::optional<Line> e = AfterPrefix(l.text, "#EVMONI:");
    if (!e) continue;
    // The label, quoted ("CONSUME1") or not.
    std::string_view t = Trim(e->text);
    const bool quoted = !t.empty() && t.front() == '"';
    if (quoted) t.remove_prefix(1);
    if (t.substr(0, 7) != "CONSUME" || t.size() < 8 || t[7] < '1' ||
        t[7] > '0' + kConsumeActions)
      continue;
    const int n = t[7] - '0';
    t.remove_prefix(8);
    if (quoted) {
      if (t.empty() || t.front() != '"') continue;  // "CONSUME12" or the like
      t.remove_prefix(1);
    }
    t = Trim(t);
    if (t.empty() || t.front() != ',' || seen[n - 1]) continue;
    t.remove_prefix(1);
    seen[n - 1] = true;
    ConsumeAction& a = read[static_cast<size_t>(n - 1)];
    a.number = n;
    a.enabled = LeadingNumber(t.substr(0, t.find(',')));
    const std::string entry = Unescaped(t);
    ConsumeAction parsed = a;
    if (entry.find("CMGS") != std::string::npos) {
      if (ParseSmsAlert(entry, parsed)) a = parsed;
    } else if (ParseBlockConsume(entry, parsed) || ParseTcpAlert(entry, parsed)) {
      a = parsed;
    }
  }
  for (bool s : seen)
    if (!s) return false;
  out = read;
  return true;
}

ConsumeGrid GridFromRules(const ConsumeRules& rules) {
  ConsumeGrid g{};
  for (const ConsumeRule& r : rules) {
    if (r.action < 1 || r.action > kConsumeActions || r.ruleId < 1 || r.ruleId > kConsumeRules)
      continue;
    g[static_cast<size_t>(r.ruleId - 1)][static_cast<size_t>(r.action - 1)] = r.enabled != 0 ? 1 : 2;
  }
  return g;
}

ServiceChoice ServiceChoiceFor(int serviceCode) {
  if (serviceCode < 1 || serviceCode > 12) return {kServiceSms, kItemSent, std::nullopt};
  ServiceChoice c;
  const int group = (serviceCode - 1) / 3;  // SMS, Call, IP, IP with header
  c.item = (serviceCode - 1) % 3 + 1;
  c.type = group < 2 ? group : kServiceIp;
  if (group >= 2) c.withHeader = group == 3;
  return c;
}

int ServiceCode(int type, int item, bool withHeader) {
  const int base = type == kServiceSms ? 0 : type == kServiceCall ? 3 : withHeader ? 9 : 6;
  return base + (item == kItemSent ? 1 : item == kItemReceived ? 2 : 3);
}
