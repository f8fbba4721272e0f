#include "CellularAnswers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "AtArgs.h"
#include "NetworkAnswers.h"

namespace modemsim {

namespace {

// The serving cell's area and identity. The operators, the access
// technology and the cells are in NetworkAnswers.cpp.
constexpr const char* kArea = "1A2B";
constexpr const char* kCell = "01C3D4E5";

// "0", "1", ... up to max: the value, else -1.
int Digit(const std::string& s, int max) {
  if (s.size() != 1 || s[0] < '0' || s[0] > '0' + max) return -1;
  return s[0] - '0';
}

// Comma-separated arguments, blanks around them and quotes dropped.
std::vector<std::string> Args(const std::string& s) {
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == ',')
      out.emplace_back();
    else if (c != '"' && c != ' ')
      out.back() += c;
  }
  return out;
}

// Registered only with the radio on and the SIM ready; otherwise "not
// registered, not searching". Without an access its network mode allows,
// the module searches.
int RegStat(const SimState& st) {
  if (st.cfun != 1 || st.sim != "READY") return 0;
  return ServingAct(st) < 0 ? 2 : st.regStat;
}
bool Registered(const SimState& st) { return RegStat(st) == 1 || RegStat(st) == 5; }

// "+CREG: 0,1"; with <n> 2 and registered, area, cell and access technology:
// "+CREG: 2,1,\"1A2B\",\"01C3D4E5\",7".
std::string RegLine(const char* name, int n, const SimState& st) {
  std::string line = std::string(name) + ": " + std::to_string(n) + "," + std::to_string(RegStat(st));
  if (n == 2 && Registered(st))
    line += std::string(",\"") + kArea + "\",\"" + kCell + "\"," + std::to_string(ServingAct(st));
  return line;
}

// +CREG and +CEREG: ?, =?, =<n> with n 0-2.
Handler Registration(const char* name, int SimState::*mode) {
  const std::string prefix = std::string("AT") + name;
  return [name, mode, prefix](Session& s, const std::string& line) -> std::optional<Reply> {
    std::string rest = Upper(line.substr(prefix.size()));
    if (rest == "?") return Reply::Ok({RegLine(name, s.state.*mode, s.state)});
    if (rest == "=?") return Reply::Ok({std::string(name) + ": (0-2)"});
    if (rest.empty() || rest[0] != '=') return std::nullopt;
    int n = Digit(rest.substr(1), 2);
    if (n < 0) return s.CmeError(50);
    s.state.*mode = n;
    return Reply::Ok();
  };
}

// Comma-separated arguments with their quotes taken off; blanks inside
// quotes stay (operator names hold them).
std::vector<std::string> QuotedArgs(const std::string& s) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : s) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      out.emplace_back();
    else if (c != ' ' || quoted)
      out.back() += c;
  }
  return out;
}

}  // namespace

void AddCellularAnswers(Scenario& s) {
  AddNetworkAnswers(s);
  // ATI: maker, model and revision, as modules list them.
  s.Answer("ATI", Reply::Ok({"Zarel", "HV910", "Revision: M0F.223006"}));

  s.Handle("AT+CSQ", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 6);
    if (!rest) return std::nullopt;
    if (rest->empty()) {
      // No signal is measured with the radio off.
      bool on = ss.state.cfun == 1;
      return Reply::Ok({"+CSQ: " + std::to_string(on ? ss.state.rssi : 99) + "," +
                        std::to_string(on ? ss.state.ber : 99)});
    }
    if (*rest == "=?") return Reply::Ok({"+CSQ: (0-31,99),(0-7,99)"});
    return ss.CmeError(50);
  });

  s.Handle("AT+CREG", Registration("+CREG", &SimState::cregMode));
  s.Handle("AT+CEREG", Registration("+CEREG", &SimState::ceregMode));

  s.Handle("AT+COPS", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    SimState& st = ss.state;
    if (*rest == "?") {
      // "+COPS: 0" alone while not registered.
      if (!Registered(st)) return Reply::Ok({"+COPS: " + std::to_string(st.copsMode)});
      const SimOperator& op = ServingOperator(st);
      const std::string names[] = {op.longName, op.shortName, op.numeric};
      return Reply::Ok({"+COPS: " + std::to_string(st.copsMode) + "," + std::to_string(st.copsFormat) + ",\"" +
                        names[st.copsFormat] + "\"," + std::to_string(ServingAct(st))});
    }
    if (*rest == "=?") {
      if (st.cfun != 1) return ss.CmeError(30);
      // Each operator once per access technology, the best first; then the
      // empty field and the lists of modes and formats. It takes a while.
      std::string list = "+COPS: ";
      const std::vector<int> acts = UsableActs(st);
      for (const SimOperator& op : Operators()) {
        for (auto a = acts.rbegin(); a != acts.rend(); ++a) {
          const bool current = Registered(st) && op.numeric == st.operatorNumeric && *a == ServingAct(st);
          const int stat = op.forbidden ? 3 : current ? 2 : 1;
          list += "(" + std::to_string(stat) + ",\"" + op.longName + "\",\"" + op.shortName + "\",\"" +
                  op.numeric + "\"," + std::to_string(*a) + "),";
        }
      }
      Reply r = Reply::Ok({list + ",(0-4),(0-2)"});
      r.delayMs = st.scanDelayMs;
      return r;
    }
    auto set = SetArgs(*rest);
    if (!set) return ss.CmeError(50);
    std::vector<std::string> args = QuotedArgs(*set);
    int mode = Digit(args[0], 4);
    if (mode == 0 && args.size() == 1) {
      st.copsMode = 0;
      st.operatorNumeric = Operators().front().numeric;
      st.selectedAct = -1;
      return Reply::Ok();
    }
    if (mode == 3 && args.size() == 2 && Digit(args[1], 2) >= 0) {
      st.copsFormat = Digit(args[1], 2);
      return Reply::Ok();
    }
    if ((mode == 1 || mode == 4) && (args.size() == 3 || args.size() == 4) && Digit(args[1], 2) >= 0) {
      // Manual selection: a known, not forbidden operator on an access the
      // module may use. Registering takes a moment.
      const SimOperator* op = FindOperator(Digit(args[1], 2), args[2]);
      const std::vector<int> acts = UsableActs(st);
      const int act = args.size() == 4 ? Digit(args[3], 9) : (acts.empty() ? -1 : acts.back());
      if (!op || op->forbidden || std::find(acts.begin(), acts.end(), act) == acts.end())
        return ss.CmeError(30);
      st.copsMode = 1;
      st.operatorNumeric = op->numeric;
      st.selectedAct = act;
      Reply r = Reply::Ok();
      r.delayMs = 500;
      return r;
    }
    if (mode == 2) return ss.CmeError(4);  // deregistering is not simulated
    return ss.CmeError(50);
  });

  s.Handle("AT+CMGF", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (*rest == "?") return Reply::Ok({"+CMGF: " + std::to_string(ss.state.cmgf)});
    if (*rest == "=?") return Reply::Ok({"+CMGF: (0,1)"});
    auto set = SetArgs(*rest);
    if (!set) return ss.CmeError(50);
    // "AT+CMGF=" alone is PDU mode, the default of the command.
    int mode = set->empty() ? 0 : Digit(*set, 1);
    if (mode < 0) return ss.CmeError(50);
    ss.state.cmgf = mode;
    return Reply::Ok();
  });

  s.Handle("AT+CSCS", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    static const char* kSets[] = {"GSM", "IRA", "8859-1", "PCCP437", "UCS2", "HEX"};
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (*rest == "?") return Reply::Ok({"+CSCS: \"" + ss.state.cscs + "\""});
    if (*rest == "=?") return Reply::Ok({"+CSCS: (\"GSM\",\"IRA\",\"8859-1\",\"PCCP437\",\"UCS2\",\"HEX\")"});
    auto set = SetArgs(*rest);
    if (!set) return ss.CmeError(50);
    // The name is quoted as the standard writes it; modules take it bare too.
    std::string name = Upper(Args(*set)[0]);
    for (const char* known : kSets) {
      if (name == known) {
        ss.state.cscs = name;
        return Reply::Ok();
      }
    }
    return ss.CmeError(50);
  });

  s.Handle("AT+CFUN", [](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 7);
    if (!rest) return std::nullopt;
    if (*rest == "?") return Reply::Ok({"+CFUN: " + std::to_string(ss.state.cfun)});
    if (*rest == "=?") return Reply::Ok({"+CFUN: (0,1,4),(0,1)"});
    auto set = SetArgs(*rest);
    if (!set) return ss.CmeError(50);
    std::vector<std::string> args = Args(*set);
    int fun = Digit(args[0], 4);
    bool resetOk = args.size() == 1 || (args.size() == 2 && Digit(args[1], 1) >= 0);
    if ((fun != 0 && fun != 1 && fun != 4) || !resetOk) return ss.CmeError(50);
    ss.state.cfun = fun;
    return Reply::Ok();
  });
}

}  // namespace modemsim
