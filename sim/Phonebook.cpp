#include "Phonebook.h"

#include "AnswerFields.h"

namespace {

struct StorageTexts {
  const char* select;    // the AT+CPBS command
  const char* notSet;    // -3
  const char* noTest;    // -4
  const char* noRange;   // -5
  const char* noRead;    // -5
};

constexpr StorageTexts kLastDialled = {"AT+CPBS=\"LD\"\r", "Error setting last call",
                                       "Error getting test last call entries",
                                       "Error getting values in last calls",
                                       "Error getting ,last calls entries"};
constexpr StorageTexts kSimBook = {"AT+CPBS=\"SM\"\r", "Error setting SIM phonebook storage",
                                   "Error getting test phonebook entries",
                                   "Error getting values in phonebook", "Error getting phonebook entries"};

constexpr uint32_t kSelectMs = 3000;
constexpr uint32_t kTestMs = 3000;
constexpr uint32_t kReadMs = 18000;
constexpr uint32_t kWriteMs = 5000;
constexpr uint32_t kPauseMs = 100;
constexpr uint32_t kAfterWriteMs = 200;
constexpr size_t kMaxIndexDigits = 9;

bool Decimal(std::string_view s) { return AllDigits(s, kMaxIndexDigits); }

// The next field up to a comma (a quoted one up to its closing quote);
// pos moves past the comma. quoted tells how it was written.
std::string_view Field(std::string_view line, size_t& pos, bool& quoted) {
  while (pos < line.size() && IsBlank(line[pos])) ++pos;
  quoted = pos < line.size() && line[pos] == '"';
  size_t end;
  std::string_view value;
  if (quoted) {
    end = line.find('"', pos + 1);
    if (end == std::string_view::npos) end = line.size();
    value = line.substr(pos + 1, end - pos - 1);
    end = line.find(',', end);
  } else {
    end = line.find(',', pos);
    value = TrimBlanks(line.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
  }
  pos = end == std::string_view::npos ? line.size() : end + 1;
  return value;
}

// One "+CPBR: <index>,<number>,<type>[,<name>...]" line; false for any
// other line (the test answer "+CPBR: (1-250),40,14" among them).
bool ParseLine(std::string_view line, PbEntry& e) {
  constexpr std::string_view kTag = "+CPBR:";
  line = TrimBlanks(line);
  if (line.substr(0, kTag.size()) != kTag) return false;
  line.remove_prefix(kTag.size());
  size_t pos = 0;
  bool quoted = false;
  const std::string_view index = Field(line, pos, quoted);
  if (quoted || !Decimal(index)) return false;
  // Most modules quote the number; a few send it bare.
  const std::string_view number = Field(line, pos, quoted);
  if (pos >= line.size()) return false;  // no type: not an entry line
  // An empty type ("+CPBR: 5,\"\",,\"Name\"") is taken as 129.
  const std::string_view type = Field(line, pos, quoted);
  if (quoted || !(type.empty() || Decimal(type))) return false;
  e.index.assign(index);
  e.number.assign(number);
  // Modules list an international number without its '+' and give type
  // 145 ("+CPBR: 122,\"12345\",145,\"Name\""): the '+' is put back, so the
  // number is dialled with its prefix and written back as 145, not as 129.
  if (type == "145" && !number.empty() && IsDigit(number.front())) e.number.insert(0, 1, '+');
  e.name.clear();
  std::string_view rest = TrimBlanks(line.substr(std::min(pos, line.size())));
  if (rest.empty()) return true;  // no name field
  if (rest.front() == '"') {
    // The name is quoted as the module stored it, quotes and commas inside
    // it included. It ends at its own closing quote, the one followed by a
    // comma or the line's end (blanks between allowed): more fields may
    // follow it ("+CPBR: 4,\"123\",129,\"Anna\",0,\"grp\"").
    size_t close = std::string_view::npos;
    for (size_t q = rest.find('"', 1); q != std::string_view::npos; q = rest.find('"', q + 1)) {
      size_t after = q + 1;
      while (after < rest.size() && IsBlank(rest[after])) ++after;
      if (after == rest.size() || rest[after] == ',') {
        close = q;
        break;
      }
    }
    e.name.assign(close != std::string_view::npos ? rest.substr(1, close - 1) : rest.substr(1));
  } else {
    e.name.assign(TrimBlanks(rest.substr(0, rest.find(','))));
  }
  return true;
}

long ToLong(std::string_view digits) {
  long v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}

std::string Answered(const char* text, const ModuleAnswer& a) {
  if (a.kind != ModuleAnswer::kError || a.errorLine.empty()) return text;
  return std::string(text) + "\nThe module answered: " + a.errorLine;
}

// An empty range is "not found" for some modules (3GPP TS 27.007 error 22,
// numeric or verbose) where others answer OK alone.
bool NotFound(const ModuleAnswer& a) {
  if (a.kind != ModuleAnswer::kError) return false;
  const std::string& l = a.errorLine;
  const size_t colon = l.find("ERROR:");
  if (l.find("+CME") == std::string::npos || colon == std::string::npos) return false;
  const std::string_view value = TrimBlanks(std::string_view(l).substr(colon + 6));
  return value == "22" || value == "not found";
}

}  // namespace

bool ParseCpbrRange(std::string_view answer, long& first, long& last) {
  const size_t tag = answer.find("+CPBR:");
  if (tag == std::string_view::npos) return false;
  std::string_view rest = answer.substr(tag + 6);
  rest = rest.substr(0, rest.find_first_of("\r\n"));
  size_t p = 0;
  while (p < rest.size() && IsBlank(rest[p])) ++p;
  // "(1-250)", "(1)" or a bare "1-250".
  const bool bracket = p < rest.size() && rest[p] == '(';
  if (bracket) ++p;
  auto digits = [&](long& v) {
    const size_t b = p;
    while (p < rest.size() && IsDigit(rest[p])) ++p;
    if (p == b || p - b > kMaxIndexDigits) return false;
    v = ToLong(rest.substr(b, p - b));
    return true;
  };
  if (!digits(first)) return false;
  last = first;
  const bool dash = p < rest.size() && rest[p] == '-';
  if (dash) {
    ++p;
    if (!digits(last)) return false;
  }
  if (bracket ? (p >= rest.size() || rest[p] != ')') : !dash) return false;
  return first <= last;
}

std::vector<PbEntry> ParseCpbrEntries(std::string_view answer) {
  std::vector<PbEntry> entries;
  size_t pos = 0;
  while (pos < answer.size()) {
    size_t end = answer.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = answer.size();
    PbEntry e;
    if (ParseLine(answer.substr(pos, end - pos), e)) entries.push_back(std::move(e));
    pos = end + 1;
  }
  return entries;
}

int ReadPhonebook(IAtLink* link, PbStorage storage, const Notifier& notify, bool numeric,
                  std::vector<PbEntry>& entries) {
  const StorageTexts& t = storage == PbStorage::kLastDialled ? kLastDialled : kSimBook;
  auto say = [&](const std::string& text) {
    if (notify) notify(text);
  };
  if (!link) {
    say("Error serial null");
    return -1;
  }
  if (!link->IsOpen()) {
    say("Error serial not inited");
    return -2;
  }
  // Each answer is read after its own command's echo: a late answer of the
  // step before ends no wait and is never taken for the range or the list.
  FlushBoth(*link);
  link->Write(t.select);
  ModuleAnswer a = WaitOwnFinalResult(*link, t.select, kSelectMs, numeric);
  if (!a.Done()) {
    FlushBoth(*link);
    say(Answered(t.notSet, a));
    return -3;
  }
  FlushBoth(*link);
  link->Write("AT+CPBR=?\r");
  a = WaitOwnFinalResult(*link, "AT+CPBR=?\r", kTestMs, numeric);
  if (!a.Done()) {
    FlushBoth(*link);
    say(Answered(t.noTest, a));
    return -4;
  }
  long first = 0, last = 0;
  if (!ParseCpbrRange(ReadAll(*link), first, last)) {
    say(t.noRange);
    return -5;
  }
  link->SleepMs(kPauseMs);
  FlushBoth(*link);
  const std::string read = "AT+CPBR=" + std::to_string(first) + "," + std::to_string(last) + "\r";
  link->Write(read);
  // A long list: its end is the final result, not the first lines.
  a = WaitOwnFinalResult(*link, read, kReadMs, numeric);
  if (NotFound(a)) {
    entries.clear();
    return 1;
  }
  if (!a.Done()) {
    FlushBoth(*link);
    say(Answered(t.noRead, a));
    return -5;
  }
  entries = ParseCpbrEntries(ReadAll(*link));
  return 1;
}

bool IsPhonebookNameValid(std::string_view name) {
  if (name.size() > kPbNameMax) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == ' ' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string WithoutSeparators(std::string_view number) {
  std::string out;
  for (char c : number)
    if (c != ' ' && c != '-' && c != '.' && c != '/' && c != '(' && c != ')') out += c;
  return out;
}

std::string CpbwWriteCommand(std::string_view index, std::string_view number, std::string_view name) {
  if (!Decimal(index) || !IsPhonebookNameValid(name)) return {};
  const std::string dial = WithoutSeparators(number);
  for (size_t i = 0; i < dial.size(); ++i) {
    const char c = dial[i];
    if (!(IsDigit(c) || c == '*' || c == '#' || (c == '+' && i == 0))) return {};
  }
  const char* type = !dial.empty() && dial[0] == '+' ? "145" : "129";
  std::string cmd = "AT+CPBW=";
  if (index != "0") cmd += index;
  cmd.append(",\"").append(dial).append("\",").append(type).append(",\"").append(name).append("\"\r");
  return cmd;
}

std::string CpbwDeleteCommand(std::string_view index) {
  if (!Decimal(index)) return {};
  return "AT+CPBW=" + std::string(index) + "\r";
}

namespace {

int SendCpbw(IAtLink* link, const std::string& cmd, bool numeric, std::string* errorLine) {
  if (!link) return -1;
  if (!link->IsOpen()) return -2;
  if (cmd.empty()) return -4;
  FlushBoth(*link);
  link->Write(cmd);
  const ModuleAnswer a = WaitOwnFinalResult(*link, cmd, kWriteMs, numeric);
  if (!a.Done()) {
    if (errorLine) *errorLine = a.errorLine;
    FlushBoth(*link);
    return -3;
  }
  link->SleepMs(kAfterWriteMs);
  FlushBoth(*link);
  return 0;
}

}  // namespace

int WritePbEntry(IAtLink* link, std::string_view index, std::string_view number, std::string_view name,
                 bool numeric, std::string* errorLine) {
  return SendCpbw(link, CpbwWriteCommand(index, number, name), numeric, errorLine);
}

int DeletePbEntry(IAtLink* link, std::string_view index, bool numeric, std::string* errorLine) {
  return SendCpbw(link, CpbwDeleteCommand(index), numeric, errorLine);
}
