#include "CellularAnswers.h"

#include <cctype>
#include <string>
#include <vector>

namespace modemsim {

namespace {

// The home network: long and short name, MCC and MNC (the IMSI's first five
// digits), access technology 7 (E-UTRAN), tracking area and cell.
constexpr const char* kLongName = "Lumina Mobile";
constexpr const char* kShortName = "Lumina";
constexpr const char* kNumeric = "22201";
constexpr const char* kArea = "1A2B";
constexpr const char* kCell = "01C3D4E5";
constexpr int kAct = 7;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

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
// registered, not searching".
int RegStat(const SimState& st) { return st.cfun == 1 && st.sim == "READY" ? st.regStat : 0; }
bool Registered(const SimState& st) { return RegStat(st) == 1 || RegStat(st) == 5; }

// "+CREG: 0,1"; with <n> 2 and registered, area, cell and access technology:
// "+CREG: 2,1,\"1A2B\",\"01C3D4E5\",7".
std::string RegLine(const char* name, int n, const SimState& st) {
  std::string line = std::string(name) + ": " + std::to_string(n) + "," + std::to_string(RegStat(st));
  if (n == 2 && Registered(st))
    line += std::string(",\"") + kArea + "\",\"" + kCell + "\"," + std::to_string(kAct);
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

// The rest of a command line after its name, letter case kept: nullopt when
// the line is a longer command that only starts with the name.
std::optional<std::string> Rest(const std::string& line, size_t nameLength) {
  std::string rest = line.substr(nameLength);
  if (!rest.empty() && rest[0] != '?' && rest[0] != '=') return std::nullopt;
  return rest;
}

// The arguments of a set command ("=..."): nullopt for anything else.
std::optional<std::string> SetArgs(const std::string& rest) {
  if (rest.empty() || rest[0] != '=') return std::nullopt;
  return rest.substr(1);
}

}  // namespace

void AddCellularAnswers(Scenario& s) {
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
      if (!Registered(st)) return Reply::Ok({"+COPS: 0"});
      const char* names[] = {kLongName, kShortName, kNumeric};
      return Reply::Ok({"+COPS: 0," + std::to_string(st.copsFormat) + ",\"" + names[st.copsFormat] + "\"," +
                        std::to_string(kAct)});
    }
    if (*rest == "=?") {
      if (st.cfun != 1) return ss.CmeError(30);
      return Reply::Ok({std::string("+COPS: (2,\"") + kLongName + "\",\"" + kShortName + "\",\"" + kNumeric +
                        "\"," + std::to_string(kAct) +
                        "),(3,\"Corvane\",\"Corvane\",\"22210\",7),,(0,1,2,3,4),(0,1,2)"});
    }
    auto set = SetArgs(*rest);
    if (!set) return ss.CmeError(50);
    std::vector<std::string> args = Args(*set);
    int mode = Digit(args[0], 4);
    if (mode == 0 && args.size() == 1) return Reply::Ok();  // automatic: already so
    if (mode == 3 && args.size() == 2 && Digit(args[1], 2) >= 0) {
      st.copsFormat = Digit(args[1], 2);
      return Reply::Ok();
    }
    if (mode == 1 || mode == 2 || mode == 4) return ss.CmeError(4);  // manual selection is not simulated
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
