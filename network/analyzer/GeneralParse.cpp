#include "GeneralParse.h"

#include "AnswerText.h"
#include "CommandText.h"

namespace analyzer {

namespace {

// The parameters after "<prefix>" and the blanks that follow it.
std::string_view Params(std::string_view line, std::string_view prefix) {
  line.remove_prefix(prefix.size());
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  return line;
}

// A quoted field opened at i ends at the quote that is followed (after
// blanks) by ',', ')' or the end, so a name may hold commas, parentheses and
// quotes. npos when the text ends inside it.
size_t ClosingQuote(std::string_view s, size_t i) {
  for (size_t q = s.find('"', i + 1); q != std::string_view::npos; q = s.find('"', q + 1)) {
    size_t after = q + 1;
    while (after < s.size() && s[after] == ' ') ++after;
    if (after == s.size() || s[after] == ',' || s[after] == ')') return q;
  }
  return std::string_view::npos;
}

// The fields of one entry's text (between its brackets), split at the
// commas outside quoted fields. Unquoted fields lose blanks and stray
// brackets; what follows a closing quote up to the comma is dropped.
std::vector<Field> EntryFields(std::string_view s) {
  std::vector<Field> fields;
  size_t i = 0;
  for (;;) {
    while (i < s.size() && s[i] == ' ') ++i;
    Field f;
    size_t end;
    if (i < s.size() && s[i] == '"') {
      const size_t q = ClosingQuote(s, i);
      f.quoted = true;
      f.text = std::string(s.substr(i + 1, q == std::string_view::npos ? std::string_view::npos : q - i - 1));
      end = q == std::string_view::npos ? s.size() : s.find(',', q);
    } else {
      end = s.find(',', i);
      std::string_view v = s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
      while (!v.empty() && (v.back() == ')' || v.back() == ' ')) v.remove_suffix(1);
      while (!v.empty() && (v.front() == ')' || v.front() == ' ')) v.remove_prefix(1);
      f.text = std::string(v);
    }
    fields.push_back(std::move(f));
    if (end == std::string_view::npos || end >= s.size()) return fields;
    i = end + 1;
  }
}

// The entries' texts of a scan list, each on its own: an entry runs from
// its "(" to where the next one starts (a comma and "(" outside quotes), to
// the empty field before the mode lists, or to the end. So a stray ")"
// inside an entry, or a missing one, never ends it early nor takes in the
// next.
std::vector<std::string_view> EntryTexts(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] != '(') {
      // ",,": the entries are over; the mode and format lists follow.
      if (s[i] == ',') {
        size_t j = i + 1;
        while (j < s.size() && s[j] == ' ') ++j;
        if (j < s.size() && s[j] == ',') return out;
      }
      ++i;
    }
    if (i >= s.size()) break;
    const size_t begin = ++i;
    size_t end = s.size();
    bool fieldStart = true;
    char last = '(';  // the last character that is not a blank
    while (i < s.size()) {
      const char c = s[i];
      if (c == '"' && fieldStart) {
        const size_t q = ClosingQuote(s, i);
        i = q == std::string_view::npos ? s.size() : q + 1;
        fieldStart = false;
        last = '"';
        continue;
      }
      if (c == ',') {
        size_t j = i + 1;
        while (j < s.size() && s[j] == ' ') ++j;
        // ",(" starts the next entry; "),," ends the list; a ",," inside
        // an entry is an empty field.
        if (j >= s.size() || s[j] == '(' || (s[j] == ',' && last == ')')) {
          end = i;
          break;
        }
        fieldStart = true;
      } else if (c != ' ') {
        fieldStart = false;
      }
      if (c != ' ') last = c;
      ++i;
    }
    std::string_view text = s.substr(begin, end - begin);
    while (!text.empty() && (text.back() == ' ' || text.back() == ')')) text.remove_suffix(1);
    out.push_back(text);
    i = end;
  }
  return out;
}

// The list as one text: the module may send it over several lines, or
// several "+COPS:" lines; unsolicited lines in between are left out.
std::string ScanListText(std::string_view read, size_t first) {
  std::string list;
  size_t pos = first;
  while (pos < read.size()) {
    size_t end = read.find('\n', pos);
    if (end == std::string_view::npos) end = read.size();
    std::string_view line = TrimBlanks(read.substr(pos, end - pos));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line = TrimBlanks(line.substr(0, line.size() - 1));
    if (line == "OK" || line == "ERROR" || line.substr(0, 5) == "+CME ") break;
    if (line.substr(0, 6) == "+COPS:")
      line = TrimBlanks(line.substr(6));
    else if (line.empty() || (line.front() != '(' && line.front() != ','))
      continue;
    if (line.empty()) continue;
    if (!list.empty() && list.back() != ',' && line.front() != ',') list += ',';
    list.append(line);
  }
  return list;
}

}  // namespace

CregAnswer ParseCregAnswer(std::string_view read) {
  CregAnswer a;
  // "+CREG: 0,1"; some modules leave out the blank: "+CREG:2,1,\"1A2B\",\"00C3\"".
  std::optional<std::string_view> line = AnswerLine(read, "AT+CREG?\r", "+CREG:");
  if (!line) return a;
  a.understood = true;
  std::string_view params = Params(*line, "+CREG:");
  size_t comma = params.find(',');
  if (comma == std::string_view::npos) return a;  // no stat field
  a.statText = std::string(TrimBlanks(params.substr(comma + 1)));
  // "+CREG: 2,1,\"1A2B\",\"01C3D4E5\",7": the stat is the second field.
  std::string_view stat = params.substr(comma + 1);
  stat = stat.substr(0, stat.find(','));
  a.stat = WholeInt(stat).value_or(100);
  return a;
}

RegistrationLook RegistrationLookFor(int stat) {
  switch (stat) {
    case 0: return {"Not Registered Not Searching", {0, 0, 0}, {0, 0, 0}};
    case 1: return {"Registered, Home Network", {0, 255, 0}, {0, 128, 0}};
    case 2: return {"Not Registered, Searching", {128, 128, 128}, {128, 128, 128}};
    case 3: return {"Registration Denied", {255, 0, 0}, {128, 0, 0}};
    case 5: return {"Registered, Roaming", {0, 0, 255}, {0, 0, 128}};
    default: return {kNone, {192, 192, 192}, {192, 192, 192}};
  }
}

bool CopnComplete(std::string_view read) { return read.find("\r\nOK\r\n") != std::string_view::npos; }

std::optional<std::string> CopnLookup(std::string_view table, std::string_view numeric) {
  if (numeric.empty()) return std::nullopt;
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    std::string_view line = table.substr(start, end == std::string_view::npos ? end : end - start);
    start = end == std::string_view::npos ? table.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t p = line.find("+COPN:");
    if (p == std::string_view::npos) continue;
    std::vector<Field> fields = SplitFields(Params(line.substr(p), "+COPN:"));
    if (fields.size() >= 2 && fields[0].text == numeric) return fields[1].text;
  }
  return std::nullopt;
}

CopsAnswer ParseCopsAnswer(std::string_view read) {
  CopsAnswer a;
  std::optional<std::string_view> line = AnswerLine(read, "AT+COPS?\r", "+COPS:");
  if (!line) return a;
  a.understood = true;
  std::vector<Field> f = SplitFields(Params(*line, "+COPS:"));
  a.manual = WholeInt(f[0].text) == 1;
  // "+COPS: 0" alone while not registered; an empty name is no operator.
  if (f.size() < 3 || f[2].text.empty()) return a;
  a.hasOperator = true;
  a.operatorName = f[2].text;
  if (f.size() >= 4) {
    a.hasAct = true;
    a.act = WholeInt(f[3].text);
  }
  return a;
}

std::optional<AccessTechRow> AccessTechFor(int act) {
  static const AccessTechRow kRows[] = {
      {"2G", "GSM"},           {"2G", "GSM Compact"},   {"3G", "UTRAN"},
      {"2G", "GSM w/EGPRS"},   {"3G", "UTRAN w/HSDPA"}, {"3G", "UTRAN w/HSUPA"},
      {"3G", "UTRAN w/HSDPA and HSUPA"}, {"4G", "E-UTRAN"}};
  if (act < 0 || act > 7) return std::nullopt;
  return kRows[act];
}

OperatorList ParseOperatorList(std::string_view read, int currentAccessTech) {
  OperatorList list;
  std::optional<std::string_view> line = AnswerLine(read, "AT+COPS=?\r", "+COPS:");
  if (!line) return list;
  list.understood = true;
  list.line = ScanListText(read, line->data() - read.data());
  for (std::string_view text : EntryTexts(list.line)) {
    // (stat,"long","short","numeric"[,AcT]). The long name is always quoted,
    // so the mode lists, also without the empty field before them, are no
    // entries; an entry that cannot be read is passed over.
    const std::vector<Field> f = EntryFields(text);
    if (f.size() < 4) continue;
    const std::optional<int> stat = WholeInt(f[0].text);
    const bool numeric = f[3].quoted ? !f[3].text.empty()
                                     : f[3].text.size() >= 5 && WholeInt(f[3].text).has_value();
    if (!stat || !f[1].quoted || !numeric) continue;
    OperatorEntry e;
    e.availability = *stat;
    e.longName = f[1].text;
    e.shortName = f[2].text;
    e.numeric = f[3].text;
    if (f.size() >= 5) e.accessTech = WholeInt(f[4].text).value_or(-1);
    if (e.availability == 2 && e.accessTech != -1 && currentAccessTech != -1 &&
        e.accessTech != currentAccessTech)
      e.availability = 1;
    list.entries.push_back(std::move(e));
  }
  return list;
}

const char* AvailabilityText(int availability) {
  switch (availability) {
    case 0: return "unknown";
    case 1: return "available";
    case 2: return "current";
    case 3: return "forbidden";
    default: return kNone;
  }
}

const char* OperatorAccessTechText(int accessTech) {
  static const char* kTexts[] = {"GSM",           "GSM Compact",   "UTRAN",
                                 "GSM w/EGPRS",   "UTRAN w/HSDPA", "UTRAN w/HSUPA",
                                 "UTRAN w/HSDPA and HSUPA", "E-UTRAN", "CAT M1", "NB IoT"};
  if (accessTech < 0 || accessTech > 9) return kNone;
  return kTexts[accessTech];
}

std::string OperatorColumnText(const OperatorEntry& entry) {
  if (entry.shortName.empty()) return entry.longName;
  return entry.longName + " (" + entry.shortName + ")";
}

bool CanSelect(const OperatorEntry& entry) { return entry.availability == 0 || entry.availability == 1; }

uint32_t OperatorListTimeoutMs(std::string_view model) {
  if (model.find("WX446") != std::string_view::npos) return 150000;
  if (model.find("DQ705") != std::string_view::npos) return 1000000;
  return 120000;
}

std::optional<std::string> SelectOperatorCommand(const OperatorEntry& entry) {
  if (!IsCommandSafe(entry.longName)) return std::nullopt;
  std::string cmd = "AT+COPS=1,0,\"" + entry.longName + "\"";
  if (entry.accessTech != -1) cmd += "," + std::to_string(entry.accessTech);
  return cmd + "\r";
}

const char* NetworkModeText(int mode) {
  switch (mode) {
    case 12: return "12 - GERAN only";
    case 22: return "22 - UTRAN only";
    case 25: return "25 - GERAN / UTRAN / E-UTRAN";
    case 28: return "28 - E-UTRAN only";
    case 29: return "29 - GERAN / UTRAN";
    case 30: return "30 - GERAN / E-UTRAN";
    case 31: return "31 - UTRAN / E-UTRAN";
    default: return kNone;
  }
}

const char* IotTechText(int tech) {
  switch (tech) {
    case 0: return "0 - CAT-M1";
    case 1: return "1 - NB-IoT";
    case 2: return "2 - CAT-M1 / NB-IoT";
    default: return kNone;
  }
}

ValueSet ValueSet::Parse(std::string_view list) {
  ValueSet set;
  size_t i = 0;
  auto number = [&](int* v) {
    size_t start = i;
    long long n = 0;
    while (i < list.size() && list[i] >= '0' && list[i] <= '9' && i - start < 9) n = n * 10 + (list[i++] - '0');
    *v = static_cast<int>(n);
    return i > start;
  };
  while (i < list.size()) {
    int a = 0;
    if (!number(&a)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < list.size() && list[j] == ' ') ++j;
    int b = a;
    if (j < list.size() && list[j] == '-') {
      i = j + 1;
      while (i < list.size() && list[i] == ' ') ++i;
      if (!number(&b)) b = a;
    }
    set.m_ranges.emplace_back(std::min(a, b), std::max(a, b));
  }
  return set;
}

bool ValueSet::Contains(int v) const {
  for (const auto& [lo, hi] : m_ranges)
    if (v >= lo && v <= hi) return true;
  return false;
}

std::optional<ValueSet> ParseWs46List(std::string_view read, std::string_view command,
                                      std::string_view prefix) {
  if (std::optional<std::string_view> line = AnswerLine(read, command, prefix))
    return ValueSet::Parse(Params(*line, prefix));
  // Some modules send the list bare: "(12,22,25)".
  if (std::optional<std::string_view> bare = AnswerLine(read, command, "(")) return ValueSet::Parse(*bare);
  return std::nullopt;
}

std::optional<int> ParseWs46Current(std::string_view read, std::string_view command,
                                    std::string_view prefix) {
  if (std::optional<std::string_view> line = AnswerLine(read, command, prefix)) {
    std::string_view v = Params(*line, prefix);
    return WholeInt(v.substr(0, v.find(','))).value_or(-1);
  }
  // Some modules send the value bare, as they send the list: "AT+WS46?\r\r\n12\r\n".
  // Only a number counts then: "ERROR" or "OK" is no value.
  if (std::optional<std::string_view> bare = AnswerLine(read, command, "")) return WholeInt(*bare);
  return std::nullopt;
}

}  // namespace analyzer
