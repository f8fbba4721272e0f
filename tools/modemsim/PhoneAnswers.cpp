#include "PhoneAnswers.h"

#include <cctype>
#include <optional>
#include <vector>

#include "AtArgs.h"

namespace modemsim {

namespace {

constexpr int kLastDialledPlaces = 10;
// A data call (ATD without ';') finds no data service.
constexpr int kDataCallMs = 500;

// The SIM must be ready for its phonebook and for calls.
std::optional<Reply> SimBlocks(const Session& s) {
  const std::string& sim = s.state.sim;
  if (sim == "READY") return std::nullopt;
  if (sim == "NOT INSERTED") return s.CmeError(10);
  if (sim == "SIM PIN") return s.CmeError(11);
  if (sim == "SIM PUK") return s.CmeError(12);
  return s.CmeError(13);
}

bool KnownStorage(const std::string& name) { return name == "SM" || name == "LD" || name == "ME"; }

Phonebook& Storage(SimState& st, const std::string& name) {
  auto it = st.phonebooks.find(name);
  if (it != st.phonebooks.end()) return it->second;
  Phonebook pb;
  if (name == "LD") {
    pb.capacity = kLastDialledPlaces;
    pb.writable = false;
  }
  return st.phonebooks[name] = pb;
}

// Digits, and '*', '#', '+' as a dial string holds them.
bool DialDigits(const std::string& s) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '*' || c == '#' || (c == '+' && i == 0)))
      return false;
  }
  return true;
}

int TypeOf(const std::string& number) { return !number.empty() && number[0] == '+' ? 145 : 129; }

// The dial string of ATD without the characters V.250 lets a module ignore
// (T, P, W, ',', '-', blanks, brackets) and the per-call modifiers I and G.
// nullopt for a character no dial string holds (memory dialling '>', ...).
std::optional<std::string> DialString(const std::string& raw) {
  static const std::string kIgnored = "TtPpWw,!@-(). /IiGg";
  std::string out;
  for (char c : raw) {
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '*' || c == '#' ||
        (c >= 'A' && c <= 'D'))
      out += c;
    else if (kIgnored.find(c) == std::string::npos)
      return std::nullopt;
  }
  return out;
}

bool CallUp(const SimState& st, int id) {
  for (const SimCall& c : st.calls)
    if (c.id == id) return true;
  return false;
}

void DropCall(SimState& st, int id) {
  for (auto it = st.calls.begin(); it != st.calls.end(); ++it) {
    if (it->id == id) {
      st.calls.erase(it);
      return;
    }
  }
}

// The newest number first; the oldest falls off the end.
void RememberDialled(SimState& st, const std::string& number) {
  Phonebook& ld = Storage(st, "LD");
  std::map<int, PhonebookEntry> shifted;
  for (auto& [index, e] : ld.entries)
    if (index + 1 <= ld.capacity) shifted[index + 1] = std::move(e);
  shifted[1] = PhonebookEntry{number, TypeOf(number), ""};
  ld.entries = std::move(shifted);
  st.dialled.push_back(number);
}

// The call's result, afterMs from now, unless ATH ended it first.
void EndLater(Session& s, int id, const CallOutcome& outcome) {
  s.later(outcome.afterMs, [id, result = outcome.result](Session& ss) {
    if (!CallUp(ss.state, id)) return;
    DropCall(ss.state, id);
    ss.sendResult(result);
  });
}

// "**04*old*new*new#" changes the PIN, "**05*puk*new*new#" unblocks it,
// "**042*" and "**052*" the same for PIN2: a module runs these on the SIM
// and answers OK or a wrong password; no call is made, nothing is dialled.
// nullopt for any other dial string.
std::optional<Reply> SimPasswordCode(Session& s, const std::string& number) {
  static const char* const kCodes[] = {"**04*", "**042*", "**05*", "**052*"};
  std::string code;
  for (const char* c : kCodes)
    if (number.rfind(c, 0) == 0) code = c;
  if (code.empty()) return std::nullopt;
  std::string rest = number.substr(code.size());
  if (!rest.empty() && rest.back() == '#') rest.pop_back();
  std::vector<std::string> f(1);
  for (char c : rest) {
    if (c == '*')
      f.emplace_back();
    else
      f.back() += c;
  }
  if (f.size() != 3 || f[1].empty() || f[1] != f[2]) return s.CmeError(16);
  SimState& st = s.state;
  if (st.sim == "NOT INSERTED") return s.CmeError(10);
  const bool pin2 = code[4] == '2';
  const bool unblock = code[3] == '5';
  // Only the PIN's own unblock runs on a SIM that waits for its PIN or PUK.
  if ((pin2 || !unblock) && st.sim != "READY") return s.CmeError(st.sim == "SIM PIN" ? 11 : 12);
  const std::string& key = unblock ? (pin2 ? st.puk2 : st.puk) : (pin2 ? st.pin2 : st.pin);
  if (f[0] != key) {
    // A wrong PIN counts as it does for +CPIN; the PIN2 has no counter here.
    if (!pin2 && !unblock && --st.pinAttempts <= 0) st.sim = "SIM PUK";
    return s.CmeError(16);
  }
  (pin2 ? st.pin2 : st.pin) = f[1];
  if (!pin2) {
    st.pinAttempts = 3;
    if (unblock) st.sim = "READY";
  }
  return Reply::Ok();
}

// Call barring dialled as a supplementary service: "*33*pw#" sets it,
// "#33*pw#" clears it, "*#33#" asks, "**03*330*old*new*new#" (or "*03*...")
// changes the password (the barring code may be left out). The module runs these with
// the network and answers OK or a wrong password; no call is made. nullopt
// for any other dial string.
std::optional<Reply> SimBarringCode(Session& s, const std::string& number) {
  auto barring = [](const std::string& sc) {
    for (const char* c : {"330", "33", "331", "332", "333", "35", "351", "353"})
      if (sc == c) return true;
    return false;
  };
  size_t p = 0;
  while (p < 2 && p < number.size() && (number[p] == '*' || number[p] == '#')) ++p;
  if (p == 0 || number.size() < p + 2 || number.back() != '#') return std::nullopt;
  const std::string prefix = number.substr(0, p);
  std::vector<std::string> f(1);
  for (char c : number.substr(p, number.size() - p - 1)) {
    if (c == '*')
      f.emplace_back();
    else
      f.back() += c;
  }
  SimState& st = s.state;
  // The password's change is registered with "**03" or "*03".
  if ((prefix == "**" || prefix == "*") && f[0] == "03") {
    if (f.size() != 5 || !(f[1].empty() || barring(f[1]))) return std::nullopt;
    if (f[2] != st.barringPassword || f[3].empty() || f[3] != f[4]) return s.CmeError(16);
    st.barringPassword = f[3];
    return Reply::Ok();
  }
  if (!barring(f[0])) return std::nullopt;
  // Setting and clearing need the password; asking may go without.
  const bool ask = prefix == "*#";
  if ((!ask && f.size() < 2) || (f.size() >= 2 && f[1] != st.barringPassword)) return s.CmeError(16);
  return Reply::Ok();
}

Reply Dial(Session& s, const std::string& line) {
  std::string rest = Trim(line.substr(3));
  const bool voice = !rest.empty() && rest.back() == ';';
  if (voice) rest.pop_back();
  const std::optional<std::string> number = DialString(rest);
  if (!number || number->empty()) return Reply::Error();
  if (auto done = SimPasswordCode(s, *number)) return *done;
  if (auto done = SimBarringCode(s, *number)) return *done;
  if (auto blocked = SimBlocks(s)) return *blocked;
  SimState& st = s.state;
  if (st.cfun != 1) return s.CmeError(30);
  RememberDialled(st, *number);
  if (!voice) {
    Reply r;
    r.result = "NO CARRIER";
    r.delayMs = kDataCallMs;
    return r;
  }
  auto found = st.callOutcomes.find(*number);
  if (found == st.callOutcomes.end()) found = st.callOutcomes.find("*");
  const CallOutcome outcome = found == st.callOutcomes.end() ? CallOutcome{} : found->second;
  const int id = st.nextCallId++;
  st.calls.push_back(SimCall{id, *number});
  const bool answered = outcome.result.empty() || outcome.result == "NO CARRIER";
  if (st.dialMode == 0) {
    // The dial has started: OK at once, the call's fate later.
    if (!outcome.result.empty()) EndLater(s, id, outcome);
    return Reply::Ok();
  }
  // Modes 1 and 2: OK only when the far end answers, else the failure.
  if (!answered) {
    EndLater(s, id, outcome);
    Reply r;
    r.result.clear();
    return r;
  }
  if (outcome.result.empty()) {
    s.later(outcome.afterMs, [id](Session& ss) {
      if (CallUp(ss.state, id)) ss.sendResult("OK");
    });
    Reply r;
    r.result.clear();
    return r;
  }
  EndLater(s, id, outcome);
  return Reply::Ok();
}

}  // namespace

std::string CpbrLine(int index, const PhonebookEntry& e, bool withPlus) {
  const bool dropPlus = !withPlus && e.type == 145 && !e.number.empty() && e.number[0] == '+';
  return "+CPBR: " + std::to_string(index) + ",\"" + e.number.substr(dropPlus ? 1 : 0) + "\"," +
         std::to_string(e.type) + ",\"" + e.text + "\"";
}

Phonebook DefaultSimPhonebook() {
  Phonebook pb;
  pb.entries = {
      {1, {"+393331234567", 145, "Mario Rossi"}},
      {2, {"0612345678", 129, "Office"}},
      {3, {"+393401112223", 145, "Rossi, Anna"}},
      {4, {"*100#", 129, "Credit"}},
      {5, {"0698765432", 129, ""}},
      {7, {"+441632960123", 145, "Bob \"Fixit\""}},
      {12, {"112", 129, "Emergency"}},
  };
  return pb;
}

void AddPhoneAnswers(Scenario& s) {
  s.state.phonebooks["SM"] = DefaultSimPhonebook();
  Storage(s.state, "LD");

  s.Handle("AT+CPBS", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (auto blocked = SimBlocks(ss)) return blocked;
    SimState& st = ss.state;
    if (*rest == "?") {
      const Phonebook& pb = Storage(st, st.cpbs);
      return Reply::Ok({"+CPBS: \"" + st.cpbs + "\"," + std::to_string(pb.entries.size()) + "," +
                        std::to_string(pb.capacity)});
    }
    if (*rest == "=?") return Reply::Ok({"+CPBS: (\"SM\",\"LD\",\"ME\")"});
    if (rest->empty() || (*rest)[0] != '=') return ss.CmeError(50);
    const std::vector<std::string> a = SplitAtArgs(rest->substr(1));
    const std::string name = Upper(a[0]);
    if (a.size() != 1 || !KnownStorage(name)) return ss.CmeError(50);
    st.cpbs = name;
    return Reply::Ok();
  });

  s.Handle("AT+CPBR", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (auto blocked = SimBlocks(ss)) return blocked;
    SimState& st = ss.state;
    const Phonebook& pb = Storage(st, st.cpbs);
    if (*rest == "=?")
      return Reply::Ok({"+CPBR: (1-" + std::to_string(pb.capacity) + ")," + std::to_string(pb.numberLength) +
                        "," + std::to_string(pb.textLength)});
    if (rest->empty() || (*rest)[0] != '=') return ss.CmeError(50);
    const std::vector<std::string> a = SplitAtArgs(rest->substr(1));
    int first = 0, last = 0;
    if (a.size() > 2 || !Decimal(a[0], first)) return ss.CmeError(50);
    last = first;
    if (a.size() == 2 && !Decimal(a[1], last)) return ss.CmeError(50);
    if (first < 1 || last > pb.capacity || first > last) return ss.CmeError(21);
    // Only the places that hold an entry; none: the final result alone.
    std::vector<std::string> lines;
    for (auto it = pb.entries.lower_bound(first); it != pb.entries.end() && it->first <= last; ++it)
      lines.push_back(CpbrLine(it->first, it->second, st.cpbrPlus));
    return Reply::Ok(lines);
  });

  s.Handle("AT+CPBW", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (auto blocked = SimBlocks(ss)) return blocked;
    SimState& st = ss.state;
    Phonebook& pb = Storage(st, st.cpbs);
    if (*rest == "=?")
      return Reply::Ok({"+CPBW: (1-" + std::to_string(pb.capacity) + ")," + std::to_string(pb.numberLength) +
                        ",(129,145)," + std::to_string(pb.textLength)});
    if (rest->empty() || (*rest)[0] != '=') return ss.CmeError(50);
    if (!pb.writable) return ss.CmeError(3);
    std::vector<bool> quoted;
    const std::vector<std::string> a = SplitAtArgs(rest->substr(1), &quoted);
    int index = 0;
    if (!a[0].empty() && (!Decimal(a[0], index) || index < 1 || index > pb.capacity)) return ss.CmeError(21);
    if (a.size() == 1) {
      // The index alone deletes that place, also an empty one.
      if (a[0].empty()) return ss.CmeError(50);
      pb.entries.erase(index);
      return Reply::Ok();
    }
    if (a.size() > 4) return ss.CmeError(50);
    PhonebookEntry e;
    e.number = a[1];
    if (e.number.empty() || !DialDigits(e.number)) return ss.CmeError(27);
    if (static_cast<int>(e.number.size()) > pb.numberLength) return ss.CmeError(26);
    e.type = TypeOf(e.number);
    if (a.size() >= 3 && !a[2].empty() && (!Decimal(a[2], e.type) || e.type < 128 || e.type > 255))
      return ss.CmeError(50);
    // Kept as a number to dial: type 145 is international whether or not
    // the '+' was written.
    if (e.type == 145 && e.number[0] != '+') e.number.insert(0, 1, '+');
    if (a.size() == 4) e.text = a[3];
    if (static_cast<int>(e.text.size()) > pb.textLength) return ss.CmeError(24);
    if (a[0].empty()) {
      // No index: the first free place.
      index = 0;
      for (int i = 1; i <= pb.capacity && !index; ++i)
        if (!pb.entries.count(i)) index = i;
      if (!index) return ss.CmeError(20);
    }
    pb.entries[index] = e;
    return Reply::Ok();
  });

  s.Handle("ATD", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    return Dial(ss, line);
  });

  s.Handle("ATH", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    const std::string rest = Trim(line.substr(3));
    if (!rest.empty() && rest != "0") return Reply::Error();
    // Every call ends; OK also when none was up.
    ss.state.calls.clear();
    return Reply::Ok();
  });

  s.Handle("AT#DIALMODE", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 11);
    if (!rest) return std::nullopt;
    if (*rest == "?") return Reply::Ok({"#DIALMODE: " + std::to_string(ss.state.dialMode)});
    if (*rest == "=?") return Reply::Ok({"#DIALMODE: (0-2)"});
    int mode = 0;
    if (rest->empty() || (*rest)[0] != '=' || !Decimal(Trim(rest->substr(1)), mode) || mode > 2)
      return ss.CmeError(50);
    ss.state.dialMode = mode;
    return Reply::Ok();
  });
}

}  // namespace modemsim
