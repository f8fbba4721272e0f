#include "ModemSim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>

#include "AppAnswers.h"
#include "CellularAnswers.h"
#include "ConsumptionAnswers.h"
#include "PhoneAnswers.h"
#include "SmsAnswers.h"

namespace modemsim {

namespace {

uint64_t NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool IsResultCode(const std::string& s) {
  static const char* kCodes[] = {"OK", "ERROR", "CONNECT", "NO CARRIER", "NO DIALTONE",
                                 "BUSY", "NO ANSWER", "RING"};
  for (const char* c : kCodes)
    if (s == c) return true;
  return s.rfind("+CME ERROR:", 0) == 0 || s.rfind("+CMS ERROR:", 0) == 0 ||
         s.rfind("CONNECT ", 0) == 0;
}

int NumericCode(const std::string& s) {
  static const std::pair<const char*, int> kCodes[] = {
      {"OK", 0},          {"CONNECT", 1}, {"RING", 2},      {"NO CARRIER", 3},
      {"ERROR", 4},       {"NO DIALTONE", 6}, {"BUSY", 7}, {"NO ANSWER", 8}};
  for (const auto& [text, code] : kCodes)
    if (s == text) return code;
  return -1;
}

// \n \r \\ \xHH, and \t.
std::string Unescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    char c = s[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x':
        if (i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
          out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
          i += 2;
        } else {
          out += "\\x";
        }
        break;
      default: out += c; break;
    }
  }
  return out;
}

}  // namespace

// ---- Reply ------------------------------------------------------------------

Reply Reply::Ok(std::vector<std::string> lines) {
  Reply r;
  r.lines = std::move(lines);
  return r;
}

Reply Reply::Error() {
  Reply r;
  r.result = "ERROR";
  return r;
}

Reply Reply::Silent() {
  Reply r;
  r.silent = true;
  return r;
}

Reply Reply::CmeError(int code) {
  Reply r;
  r.result = "+CME ERROR: " + std::to_string(code);
  return r;
}

Reply Reply::FromText(std::string_view text) {
  Reply r;
  std::string s(text);
  size_t start = 0;
  for (;;) {
    size_t nl = s.find('\n', start);
    std::string line = s.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    r.lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  if (r.lines.size() == 1 && r.lines[0].empty()) r.lines.clear();
  if (!r.lines.empty() && IsResultCode(r.lines.back())) {
    r.result = r.lines.back();
    r.lines.pop_back();
  }
  return r;
}

Reply Session::CmeError(int code) const {
  if (state.cmee == 0) return Reply::Error();
  if (state.cmee == 1) return Reply::CmeError(code);
  static const std::map<int, const char*> kTexts = {
      {3, "operation not allowed"}, {4, "operation not supported"}, {10, "SIM not inserted"},
      {11, "SIM PIN required"},     {12, "SIM PUK required"},       {13, "SIM failure"},
      {16, "incorrect password"},   {20, "memory full"},            {21, "invalid index"},
      {22, "not found"},            {24, "text string too long"},   {26, "dial string too long"},
      {27, "invalid characters in dial string"},
      {30, "no network service"},   {50, "incorrect parameters"},   {100, "unknown"}};
  auto it = kTexts.find(code);
  Reply r;
  r.result = std::string("+CME ERROR: ") + (it != kTexts.end() ? it->second : "unknown");
  return r;
}

// ---- Scenario ---------------------------------------------------------------

Scenario::Scenario() {
  auto flag = [](bool SimState::*member) {
    return [member](Session& s, const std::string& line) -> std::optional<Reply> {
      // "ATE", "ATE0", "ATE1" (also "ATV..."): the digit after the letter.
      std::string rest = line.substr(3);
      if (rest.empty() || rest == "0")
        s.state.*member = false;
      else if (rest == "1")
        s.state.*member = true;
      else
        return Reply::Error();
      return Reply::Ok();
    };
  };
  Handle("ATE", flag(&SimState::echo));
  Handle("ATV", flag(&SimState::verbose));
  auto reset = [](Session& s, const std::string&) -> std::optional<Reply> {
    s.state.echo = true;
    s.state.verbose = true;
    s.state.cmee = 0;
    return Reply::Ok();
  };
  Handle("ATZ", reset);
  Handle("AT&F", reset);
  Handle("AT+CMEE", [](Session& s, const std::string& line) -> std::optional<Reply> {
    std::string arg = Upper(line.substr(7));
    if (arg == "?") return Reply::Ok({"+CMEE: " + std::to_string(s.state.cmee)});
    if (arg == "=?") return Reply::Ok({"+CMEE: (0-2)"});
    if (arg.size() == 2 && arg[0] == '=' && arg[1] >= '0' && arg[1] <= '2') {
      s.state.cmee = arg[1] - '0';
      return Reply::Ok();
    }
    return Reply::Error();
  });
  Handle("AT+CPIN", [](Session& s, const std::string& line) -> std::optional<Reply> {
    std::string arg = line.substr(7);
    if (s.state.sim == "NOT INSERTED") return s.CmeError(10);
    if (arg == "?") return Reply::Ok({"+CPIN: " + s.state.sim});
    if (arg == "=?") return Reply::Ok();
    if (arg.empty() || arg[0] != '=') return Reply::Error();
    // Arguments: "1234" or "puk","newpin" (quotes optional).
    std::vector<std::string> args;
    std::string cur;
    for (char c : arg.substr(1)) {
      if (c == '"') continue;
      if (c == ',') {
        args.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    args.push_back(cur);
    if (s.state.sim == "SIM PIN") {
      if (args[0] == s.state.pin) {
        s.state.sim = "READY";
        s.state.pinAttempts = 3;
        return Reply::Ok();
      }
      if (--s.state.pinAttempts <= 0) s.state.sim = "SIM PUK";
      return s.CmeError(16);
    }
    if (s.state.sim == "SIM PUK") {
      if (args.size() == 2 && args[0] == s.state.puk) {
        s.state.pin = args[1];
        s.state.sim = "READY";
        s.state.pinAttempts = 3;
        return Reply::Ok();
      }
      return s.CmeError(16);
    }
    return s.CmeError(3);  // nothing to enter
  });
}

Scenario Scenario::Default() {
  Scenario s;
  AddSmsAnswers(s);
  AddCellularAnswers(s);
  AddAppAnswers(s);
  AddConsumptionAnswers(s);
  AddPhoneAnswers(s);
  s.Answer("AT", Reply::Ok());
  s.Answer("AT+CGMI", "Zarel");
  s.Answer("AT+CGMM", "HV910");
  s.Answer("AT+CGMR", "M0F.223006");
  s.Answer("AT+CGSN", "356938035643809");
  s.Answer("AT#CIMI", "#CIMI: 222015602345678");
  s.Answer("AT+CCID", "+CCID: 89390100001234567890");
  s.Answer("AT#BND=?", "#BND: (0-19),(0-17)");
  s.Answer("AT#BND?", "#BND: 5,4");
  s.Answer("AT+YLC?", "ERROR");
  s.Answer("AT#SWPKGV", "M0F.223006-P0F.225400\nM0F.223006\nP0F.225400\nA0F.223006");
  s.Answer("ATI0", "Zarel");
  s.Answer("ATI1", "HV910");
  s.Answer("ATI2", "OK");
  s.Answer("ATI3", "M0F.223006");
  s.Answer("ATI4", "HV910");
  s.Answer("ATI5", "OK");
  s.Answer("ATI6", "+CGSM,+FCLASS,+DS,+ES");
  s.Answer("ati4", "HV910");
  s.Answer("ati6", "+CGSM,+FCLASS,+DS,+ES");
  return s;
}

Scenario& Scenario::Answer(const std::string& command, Reply reply) {
  m_exact[command] = reply;
  m_folded[Upper(command)] = std::move(reply);
  return *this;
}

Scenario& Scenario::Answer(const std::string& command, std::string_view text) {
  return Answer(command, Reply::FromText(text));
}

Scenario& Scenario::Silent(const std::string& command) {
  return Answer(command, Reply::Silent());
}

Scenario& Scenario::Handle(const std::string& prefix, Handler handler) {
  m_handlers[Upper(prefix)] = std::move(handler);
  return *this;
}

bool Scenario::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str(), error);
}

bool Scenario::Parse(std::string_view text, std::string* error) {
  std::istringstream in{std::string(text)};
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  auto toInt = [](const std::string& s, int* v) {
    if (s.empty()) return false;
    char* end = nullptr;
    long n = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || n < 0 || n > 1000000000) return false;
    *v = static_cast<int>(n);
    return true;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t arrow = line.find("=>");
    if (arrow != std::string::npos) {
      std::string cmd = Trim(line.substr(0, arrow));
      std::string answer = line.substr(arrow + 2);
      std::string opts;
      size_t semi = answer.find(";;");
      if (semi != std::string::npos) {
        opts = answer.substr(semi + 2);
        answer = answer.substr(0, semi);
      }
      if (cmd.empty()) return fail("no command before =>");
      Reply r = Reply::FromText(Unescape(Trim(answer)));
      std::istringstream os(opts);
      std::string opt;
      while (os >> opt) {
        size_t eq = opt.find('=');
        std::string key = opt.substr(0, eq);
        int v = 0;
        if (key == "silent" && eq == std::string::npos) {
          r.silent = true;
          continue;
        }
        if (eq == std::string::npos || !toInt(opt.substr(eq + 1), &v))
          return fail("bad option " + opt);
        if (key == "delay")
          r.delayMs = v;
        else if (key == "chunk")
          r.chunkSize = v;
        else if (key == "gap")
          r.chunkGapMs = v;
        else
          return fail("unknown option " + key);
      }
      Answer(cmd, std::move(r));
      continue;
    }
    std::istringstream ws(line);
    std::string key;
    ws >> key;
    std::string rest;
    std::getline(ws, rest);
    rest = Trim(rest);
    int v = 0;
    if (key == "echo" || key == "verbose") {
      if (rest != "on" && rest != "off") return fail(key + " takes on or off");
      (key == "echo" ? state.echo : state.verbose) = rest == "on";
    } else if (key == "cmee") {
      if (!toInt(rest, &v) || v > 2) return fail("cmee takes 0, 1 or 2");
      state.cmee = v;
    } else if (key == "sim") {
      std::string u = Upper(rest);
      if (u != "READY" && u != "SIM PIN" && u != "SIM PUK" && u != "NOT INSERTED")
        return fail("sim takes READY, SIM PIN, SIM PUK or NOT INSERTED");
      state.sim = u;
    } else if (key == "pin") {
      state.pin = rest;
    } else if (key == "puk") {
      state.puk = rest;
    } else if (key == "delay") {
      if (!toInt(rest, &v)) return fail("delay takes milliseconds");
      delayMs = v;
    } else if (key == "chunk") {
      std::istringstream cs(rest);
      std::string a, b;
      cs >> a >> b;
      int gap = 0;
      if (!toInt(a, &v) || (!b.empty() && !toInt(b, &gap))) return fail("chunk takes size [gap]");
      chunkSize = v;
      chunkGapMs = gap;
    } else if (key == "rat") {
      if (rest != "2G" && rest != "3G" && rest != "4G") return fail("rat takes 2G, 3G or 4G");
      state.rat = rest;
    } else if (key == "reg") {
      if (!toInt(rest, &v) || v > 10) return fail("reg takes a +CREG stat, 0 to 10");
      state.regStat = v;
    } else if (key == "ws46") {
      if (!toInt(rest, &v)) return fail("ws46 takes a network mode");
      state.ws46 = v;
    } else if (key == "scan-delay") {
      if (!toInt(rest, &v)) return fail("scan-delay takes milliseconds");
      state.scanDelayMs = v;
    } else if (key == "cpbs") {
      // The phonebook storage the module has selected when it starts.
      const std::string u = Upper(rest);
      if (u != "SM" && u != "LD" && u != "ME") return fail("cpbs takes SM, LD or ME");
      state.cpbs = u;
    } else if (key == "cpbr-plus") {
      // on: +CPBR lists "+39...",145; off: "39...",145 as many modules do.
      if (rest != "on" && rest != "off") return fail("cpbr-plus takes on or off");
      state.cpbrPlus = rest == "on";
    } else if (key == "cpms") {
      // The message memories it starts with: one to three of SM and ME.
      std::istringstream ms(Upper(rest));
      std::vector<std::string> names;
      for (std::string n; ms >> n;) names.push_back(n);
      if (names.empty() || names.size() > 3) return fail("cpms takes one to three memories");
      for (const std::string& n : names)
        if (n != "SM" && n != "ME") return fail("cpms takes SM or ME");
      for (size_t k = 0; k < names.size(); ++k) state.cpms[k] = names[k];
    } else if (key == "silent") {
      if (rest.empty()) return fail("silent takes a command");
      Silent(rest);
    } else if (key == "call") {
      // call <number|*> answer | <result> [<ms>]
      std::istringstream cs(rest);
      std::vector<std::string> words;
      for (std::string w; cs >> w;) words.push_back(w);
      if (words.size() < 2) return fail("call takes a number (or *) and answer or a result");
      CallOutcome outcome;
      size_t end = words.size();
      if (end > 2 && toInt(words.back(), &v)) {
        outcome.afterMs = v;
        --end;
      }
      for (size_t k = 1; k < end; ++k) outcome.result += (k > 1 ? " " : "") + words[k];
      if (outcome.result == "answer")
        outcome.result.clear();
      else if (!IsResultCode(outcome.result))
        return fail("call takes answer or a result code, not " + outcome.result);
      state.callOutcomes[words[0]] = outcome;
    } else if (key == "dialmode") {
      if (!toInt(rest, &v) || v > 2) return fail("dialmode takes 0, 1 or 2");
      state.dialMode = v;
    } else if (key == "seed") {
      if (!toInt(rest, &v)) return fail("seed takes a number");
      seed = static_cast<uint64_t>(v);
    } else if (key == "unsolicited") {
      // unsolicited 2000 9000 RING | +CREG: 1 | +CMTI: "SM",3
      std::istringstream us(rest);
      std::string a, b, lines;
      us >> a >> b;
      std::getline(us, lines);
      int hi = 0;
      if (!toInt(a, &v) || !toInt(b, &hi) || hi < v || hi == 0)
        return fail("unsolicited takes min-ms max-ms line | line ...");
      std::vector<std::string> picked;
      size_t start = 0;
      for (;;) {
        size_t bar = lines.find('|', start);
        std::string l = Trim(lines.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (!l.empty()) picked.push_back(Unescape(l));
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      if (picked.empty()) return fail("unsolicited takes at least one line");
      unsolicitedMinMs = v;
      unsolicitedMaxMs = hi;
      unsolicited = std::move(picked);
    } else if (key == "split") {
      if (!toInt(rest, &v)) return fail("split takes the longest gap in milliseconds");
      splitMaxGapMs = v;
    } else if (key == "reboot") {
      // reboot 3000 RDY: silence, then the banner line
      std::istringstream rs(rest);
      std::string a, banner;
      rs >> a;
      std::getline(rs, banner);
      if (!toInt(a, &v)) return fail("reboot takes silence-ms [banner]");
      rebootSilenceMs = v;
      if (!Trim(banner).empty()) rebootBanner = Unescape(Trim(banner));
    } else if (key == "reboot-every" || key == "unplug-every") {
      std::istringstream rs(rest);
      std::string a, b, c;
      rs >> a >> b >> c;
      int hi = 0, back = 0;
      if (!toInt(a, &v) || !toInt(b, &hi) || hi < v || hi == 0 ||
          (key == "unplug-every" && !c.empty() && !toInt(c, &back)))
        return fail(key + " takes min-ms max-ms" + (key == "unplug-every" ? " [replug-after-ms]" : ""));
      if (key == "reboot-every") {
        rebootEveryMinMs = v;
        rebootEveryMaxMs = hi;
      } else {
        unplugEveryMinMs = v;
        unplugEveryMaxMs = hi;
        if (!c.empty()) replugAfterMs = back;
      }
    } else if (key == "link") {
      if (rest.empty()) return fail("link takes a path");
      linkPath = rest;
    } else if (key == "login") {
      std::istringstream ls(rest);
      std::string cmd, pw, echo;
      ls >> cmd >> pw >> echo;
      if (cmd.empty() || pw.empty() || !(echo.empty() || echo == "echo"))
        return fail("login takes a command, a password and optionally echo");
      loginCommand = cmd;
      loginPassword = pw;
      loginEcho = !echo.empty();
    } else {
      return fail("unknown entry " + key);
    }
  }
  return true;
}

// ---- ModemSim ---------------------------------------------------------------

ModemSim::ModemSim(Scenario scenario)
    : m_scenario(std::move(scenario)),
      m_initialState(m_scenario.state),
      m_rng(m_scenario.seed),
      m_linkPath(m_scenario.linkPath) {}

ModemSim::~ModemSim() { Stop(); }

bool ModemSim::OpenLine(std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    CloseLineLocked();
    return false;
  };
  m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_master < 0) return fail("posix_openpt");
  if (grantpt(m_master) != 0 || unlockpt(m_master) != 0) return fail("unlockpt");
  char name[128];
  if (ptsname_r(m_master, name, sizeof name) != 0) return fail("ptsname");
  m_slavePath = name;
  m_slaveKeep = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_slaveKeep < 0) return fail("open slave");
  // Raw from the start, so that a client that does not set the line up
  // itself still sees bytes unchanged.
  termios t{};
  if (tcgetattr(m_slaveKeep, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(m_slaveKeep, TCSANOW, &t);
  }
  int fl = fcntl(m_master, F_GETFL);
  fcntl(m_master, F_SETFL, fl | O_NONBLOCK);
  return m_linkPath.empty() || PointLinkLocked(error);
}

bool ModemSim::PointLinkLocked(std::string* error) {
  // A new link beside the old one, renamed over it: the path never dangles
  // half-made while the line is up.
  const std::string tmp = m_linkPath + ".new";
  ::unlink(tmp.c_str());
  if (::symlink(m_slavePath.c_str(), tmp.c_str()) != 0 || ::rename(tmp.c_str(), m_linkPath.c_str()) != 0) {
    if (error) *error = "link " + m_linkPath + ": " + std::strerror(errno);
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

bool ModemSim::Start(std::string* error) {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    if (!OpenLine(error)) return false;
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0) {
      if (error) *error = std::string("eventfd: ") + std::strerror(errno);
      CloseLineLocked();
      return false;
    }
    m_stop = false;
    const uint64_t now = NowMs();
    const Scenario& sc = m_scenario;
    if (!sc.unsolicited.empty()) m_nextUnsolicited = now + RandomMs(sc.unsolicitedMinMs, sc.unsolicitedMaxMs);
    if (sc.rebootEveryMaxMs > 0) m_nextReboot = now + RandomMs(sc.rebootEveryMinMs, sc.rebootEveryMaxMs);
    if (sc.unplugEveryMaxMs > 0) m_nextUnplug = now + RandomMs(sc.unplugEveryMinMs, sc.unplugEveryMaxMs);
  }
  m_thread = std::thread([this] { Run(); });
  return true;
}

void ModemSim::Stop() {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    m_stop = true;
    WakeLocked();
  }
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> lk(m_mu);
  CloseLineLocked();
  if (m_wake >= 0) close(m_wake);
  m_wake = -1;
  // The link goes with the module, when it is still ours.
  if (!m_linkPath.empty()) {
    char target[256];
    ssize_t n = ::readlink(m_linkPath.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == m_slavePath) ::unlink(m_linkPath.c_str());
  }
}

void ModemSim::WakeLocked() {
  if (m_wake < 0) return;
  uint64_t one = 1;
  ssize_t r = write(m_wake, &one, sizeof one);
  (void)r;
}

void ModemSim::SetAnswer(const std::string& command, Reply reply) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_scenario.Answer(command, std::move(reply));
}

void ModemSim::SetAnswer(const std::string& command, std::string_view text) {
  SetAnswer(command, Reply::FromText(text));
}

void ModemSim::Handle(const std::string& prefix, Handler handler) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_scenario.Handle(prefix, std::move(handler));
}

void ModemSim::SetDelay(int ms) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_scenario.delayMs = ms;
}

void ModemSim::SetChunking(int size, int gapMs) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_scenario.chunkSize = size;
  m_scenario.chunkGapMs = gapMs;
}

void ModemSim::SetSilent(bool silent) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_silent = silent;
}

void ModemSim::HoldInput(bool hold) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_inputHeld = hold;
  WakeLocked();
}

void ModemSim::UpdateState(const std::function<void(SimState&)>& edit) {
  std::lock_guard<std::mutex> lk(m_mu);
  edit(m_scenario.state);
}

SimState ModemSim::State() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_scenario.state;
}

void ModemSim::Inject(std::string bytes) {
  std::lock_guard<std::mutex> lk(m_mu);
  Queue(std::move(bytes), 0, 0, 0);
}

void ModemSim::InjectLine(const std::string& line) {
  std::lock_guard<std::mutex> lk(m_mu);
  Queue(m_scenario.state.verbose ? "\r\n" + line + "\r\n" : line + "\r\n", 0, 0, 0);
}

void ModemSim::Stream(std::string bytes, size_t bytesPerSecond, int sliceMs) {
  std::lock_guard<std::mutex> lk(m_mu);
  if (bytesPerSecond == 0 || sliceMs <= 0) {
    Queue(std::move(bytes), 0, 0, 0);
    return;
  }
  const size_t slice = std::max<size_t>(1, bytesPerSecond * static_cast<size_t>(sliceMs) / 1000);
  Queue(std::move(bytes), 0, static_cast<int>(std::min<size_t>(slice, 1u << 30)), sliceMs);
}

void ModemSim::CloseLine() {
  std::lock_guard<std::mutex> lk(m_mu);
  if (m_master >= 0) ++m_counts.unplugs;
  CloseLineLocked();
  WakeLocked();
  m_cv.notify_all();
}

void ModemSim::CloseLineLocked() {
  for (int* fd : {&m_master, &m_slaveKeep}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  m_out.clear();
  m_outOff = 0;
  m_timers.clear();
  m_line.clear();
  m_inData = false;
  m_awaitPassword = false;
}

bool ModemSim::Replug(std::string* error) {
  std::lock_guard<std::mutex> lk(m_mu);
  CloseLineLocked();
  m_replugAt = 0;
  m_sent.clear();
  m_sentForgotten = 0;
  ++m_plug;
  ++m_counts.replugs;
  const bool ok = OpenLine(error);
  WakeLocked();
  m_cv.notify_all();
  return ok;
}

bool ModemSim::LineUp() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_master >= 0;
}

bool ModemSim::SetLinkPath(const std::string& path, std::string* error) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_linkPath = path;
  return m_master < 0 || PointLinkLocked(error);
}

void ModemSim::Reboot() {
  std::lock_guard<std::mutex> lk(m_mu);
  RebootLocked(NowMs());
}

void ModemSim::RebootLocked(uint64_t now) {
  // What it was about to send dies with it; what it knew goes back to the
  // scenario's start (echo, result form, SIM waiting for its PIN ...).
  m_out.clear();
  m_outOff = 0;
  m_lastDue = 0;
  m_timers.clear();  // a call's ringing or hang-up dies with it too
  m_line.clear();
  m_inData = false;
  m_awaitPassword = false;
  m_scenario.state = m_initialState;
  m_silentUntil = now + static_cast<uint64_t>(std::max(m_scenario.rebootSilenceMs, 0));
  ++m_counts.reboots;
  Queue("\r\n" + m_scenario.rebootBanner + "\r\n", m_scenario.rebootSilenceMs, 0, 0);
  m_cv.notify_all();
}

bool ModemSim::Rebooting() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return NowMs() < m_silentUntil;
}

void ModemSim::SetUnsolicited(bool on) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_unsolicitedOn = on;
  WakeLocked();
}

std::string ModemSim::Sent() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_sent;
}

size_t ModemSim::SentSize() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_sentForgotten + m_sent.size();
}

size_t ModemSim::SentForgotten() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_sentForgotten;
}

void ModemSim::ForgetSent(size_t upTo) {
  std::lock_guard<std::mutex> lk(m_mu);
  if (upTo <= m_sentForgotten) return;
  const size_t n = std::min(upTo - m_sentForgotten, m_sent.size());
  m_sent.erase(0, n);
  m_sentForgotten += n;
}

int ModemSim::Plug() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_plug;
}

ModemSim::Counts ModemSim::Misbehaviour() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_counts;
}

int ModemSim::RandomMs(int lo, int hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<int>(m_rng() % static_cast<uint64_t>(hi - lo + 1));
}

uint64_t ModemSim::NextMisbehaviour() const {
  uint64_t next = UINT64_MAX;
  for (uint64_t t : {m_unsolicitedOn ? m_nextUnsolicited : 0, m_nextReboot, m_nextUnplug, m_replugAt})
    if (t) next = std::min(next, t);
  return next;
}

void ModemSim::Misbehave(uint64_t now) {
  const Scenario& sc = m_scenario;
  if (m_nextUnsolicited && now >= m_nextUnsolicited) {
    m_nextUnsolicited = now + RandomMs(sc.unsolicitedMinMs, sc.unsolicitedMaxMs);
    // Not while it reboots or has no line; a command's answer under way
    // may be cut by it, as on a real module.
    if (m_unsolicitedOn && m_master >= 0 && now >= m_silentUntil) {
      const std::string& line = sc.unsolicited[m_rng() % sc.unsolicited.size()];
      ++m_counts.unsolicited;
      Queue(sc.state.verbose ? "\r\n" + line + "\r\n" : line + "\r\n", 0, 0, 0);
    }
  }
  if (m_nextReboot && now >= m_nextReboot) {
    m_nextReboot = now + RandomMs(sc.rebootEveryMinMs, sc.rebootEveryMaxMs);
    if (m_master >= 0) RebootLocked(now);
  }
  if (m_nextUnplug && now >= m_nextUnplug) {
    m_nextUnplug = now + RandomMs(sc.unplugEveryMinMs, sc.unplugEveryMaxMs);
    if (m_master >= 0) {
      CloseLineLocked();
      ++m_counts.unplugs;
      m_replugAt = now + static_cast<uint64_t>(std::max(sc.replugAfterMs, 1));
      m_cv.notify_all();
    }
  }
  if (m_replugAt && now >= m_replugAt) {
    m_replugAt = 0;
    m_sent.clear();
    m_sentForgotten = 0;
    ++m_plug;
    ++m_counts.replugs;
    OpenLine(nullptr);
    m_cv.notify_all();
  }
}



std::string ModemSim::Received() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_received;
}

std::vector<std::string> ModemSim::Commands() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_commands;
}

void ModemSim::ClearReceived() {
  std::lock_guard<std::mutex> lk(m_mu);
  m_received.clear();
  m_commands.clear();
}

bool ModemSim::WaitForReceived(std::string_view text, int timeoutMs) const {
  std::unique_lock<std::mutex> lk(m_mu);
  return m_cv.wait_for(lk, std::chrono::milliseconds(timeoutMs),
                       [&] { return m_received.find(text) != std::string::npos; });
}

bool ModemSim::WaitSent(int timeoutMs) const {
  std::unique_lock<std::mutex> lk(m_mu);
  return m_cv.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return m_out.empty(); });
}

// ---- the module's thread ------------------------------------------------------

void ModemSim::Queue(std::string bytes, int delayMs, int chunk, int gap) {
  if (bytes.empty() || m_master < 0) return;
  uint64_t due = std::max(NowMs(), m_lastDue) + static_cast<uint64_t>(std::max(delayMs, 0));
  if (chunk <= 0 && m_scenario.splitMaxGapMs >= 0 && bytes.size() > 1) {
    // Cut at up to three random byte positions, a random gap after each.
    std::vector<size_t> cuts;
    const int n = static_cast<int>(m_rng() % 4);
    for (int i = 0; i < n; ++i) cuts.push_back(1 + m_rng() % (bytes.size() - 1));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    size_t from = 0;
    for (size_t cut : cuts) {
      m_out.emplace(due, bytes.substr(from, cut - from));
      due += static_cast<uint64_t>(RandomMs(0, m_scenario.splitMaxGapMs));
      from = cut;
      ++m_counts.splits;
    }
    m_out.emplace(due, bytes.substr(from));
    m_lastDue = due;
    WakeLocked();
    return;
  }
  if (chunk <= 0) chunk = static_cast<int>(bytes.size());
  for (size_t off = 0; off < bytes.size(); off += static_cast<size_t>(chunk)) {
    if (off) due += static_cast<uint64_t>(std::max(gap, 0));
    m_out.emplace(due, bytes.substr(off, static_cast<size_t>(chunk)));
  }
  m_lastDue = due;
  WakeLocked();
}

std::string ModemSim::FormatLines(const std::vector<std::string>& lines) const {
  std::string out;
  if (lines.empty()) return out;
  if (m_scenario.state.verbose) out += "\r\n";
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string ModemSim::FormatResult(const std::string& result) const {
  if (result.empty()) return {};
  if (m_scenario.state.verbose) return "\r\n" + result + "\r\n";
  int code = NumericCode(result);
  return code >= 0 ? std::to_string(code) + "\r" : result + "\r\n";
}

void ModemSim::Schedule(const Reply& reply, bool withResult) {
  if (reply.silent) return;
  std::string bytes = FormatLines(reply.lines);
  if (reply.prompt) {
    bytes += reply.promptText.empty() ? std::string("\r\n> ") : reply.promptText;
  } else if (withResult) {
    bytes += FormatResult(reply.result);
  }
  const Scenario& sc = m_scenario;
  Queue(std::move(bytes), reply.delayMs >= 0 ? reply.delayMs : sc.delayMs,
        reply.chunkSize >= 0 ? reply.chunkSize : sc.chunkSize,
        reply.chunkGapMs >= 0 ? reply.chunkGapMs : sc.chunkGapMs);
}

Session ModemSim::MakeSession() {
  return Session{m_scenario.state, [this](std::string b) { Queue(std::move(b), 0, 0, 0); },
                 [this](const std::string& result) { Queue(FormatResult(result), 0, 0, 0); },
                 [this](int ms, std::function<void(Session&)> fn) {
                   m_timers.emplace(NowMs() + static_cast<uint64_t>(std::max(ms, 0)), std::move(fn));
                   WakeLocked();
                 }};
}

void ModemSim::RunTimers() {
  // A timer may set another; each runs once, in due order.
  while (!m_timers.empty() && m_timers.begin()->first <= NowMs()) {
    std::function<void(Session&)> fn = std::move(m_timers.begin()->second);
    m_timers.erase(m_timers.begin());
    if (m_scenario.state.off || m_silent) continue;
    Session session = MakeSession();
    fn(session);
  }
}

namespace {

// The commands of one line: "AT+CMEE=2;D**04*...#" is "AT+CMEE=2" then
// "ATD**04*...#", "ATE1;+CREG?" is "ATE1" then "AT+CREG?". A ';' inside a
// string, or at the end (a voice call's), parts nothing; a dial keeps its
// ';' when commands follow it.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> parts;
  size_t from = 2;  // after "AT"
  bool quoted = false;
  for (size_t i = from; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (quoted || line[i] != ';' || Trim(line.substr(i + 1)).empty()) continue;
    std::string part = "AT" + Trim(line.substr(from, i - from));
    if (Upper(part).rfind("ATD", 0) == 0) part += ';';
    parts.push_back(std::move(part));
    from = i + 1;
  }
  if (parts.empty()) return {line};
  parts.push_back("AT" + Trim(line.substr(from)));
  return parts;
}

}  // namespace

Reply ModemSim::Answer(const std::string& line) {
  auto it = m_scenario.m_exact.find(line);
  if (it != m_scenario.m_exact.end()) return it->second;
  const std::string upper = Upper(line);
  auto fo = m_scenario.m_folded.find(upper);
  if (fo != m_scenario.m_folded.end()) return fo->second;
  const std::vector<std::string> commands = SplitCommandLine(line);
  if (commands.size() > 1) {
    // Each in turn; the first that does not end OK ends the line with its
    // result, after the information lines of those before it.
    std::vector<std::string> lines;
    for (size_t i = 0; i < commands.size(); ++i) {
      Reply r = Answer(commands[i]);
      if (i + 1 < commands.size() && r.result == "OK" && !r.prompt && !r.silent) {
        lines.insert(lines.end(), r.lines.begin(), r.lines.end());
        continue;
      }
      r.lines.insert(r.lines.begin(), lines.begin(), lines.end());
      return r;
    }
  }
  // Longest prefix first: the map is ordered, so walk back from upper.
  Session session = MakeSession();
  for (auto h = m_scenario.m_handlers.upper_bound(upper); h != m_scenario.m_handlers.begin();) {
    --h;
    if (upper.compare(0, h->first.size(), h->first) != 0) continue;
    if (auto r = h->second(session, line)) return *r;
  }
  return Reply::Error();
}

void ModemSim::OnLine(const std::string& rawLine) {
  std::string line = Trim(rawLine);
  if (line.size() < 2 || Upper(line.substr(0, 2)) != "AT") return;  // not a command
  m_commands.push_back(line);
  if (!m_scenario.loginCommand.empty() && Upper(line) == Upper(m_scenario.loginCommand)) {
    // The next line is the password; most modules do not echo it.
    Queue(m_scenario.loginPrompt.empty() ? FormatLines({"Password:"}) : m_scenario.loginPrompt,
          m_scenario.delayMs, m_scenario.chunkSize, m_scenario.chunkGapMs);
    m_awaitPassword = true;
    m_password.clear();
    return;
  }
  Reply r = Answer(line);
  if (r.prompt) {
    m_inData = true;
    m_dataReply = r;
    m_data.clear();
  }
  Schedule(r, true);
}

void ModemSim::FinishData(bool cancelled) {
  m_inData = false;
  Reply done = Reply::Ok();
  if (!cancelled && m_dataReply.onData) {
    Session session = MakeSession();
    done = m_dataReply.onData(session, m_data);
  }
  if (cancelled) return;
  done.prompt = false;
  Schedule(done, true);
}

void ModemSim::OnBytes(const char* data, size_t n) {
  m_received.append(data, n);
  std::string echo;
  for (size_t i = 0; i < n; ++i) {
    const char c = data[i];
    if (m_inData) {
      if (m_dataReply.echoData && m_scenario.state.echo && c != 0x1A && c != 0x1B)
        Queue(std::string(1, c), 0, 0, 0);
      if (m_dataReply.rawLength > 0) {
        m_data += c;
        if (m_data.size() == m_dataReply.rawLength) FinishData(false);
      } else if (c == 0x1A && !m_dataReply.escOnly) {
        FinishData(false);
      } else if (c == 0x1B) {
        FinishData(true);
      } else {
        m_data += c;
      }
      continue;
    }
    // Switched off (#SHDN): the line is dead until the test powers it up;
    // while it reboots, it hears nothing either.
    if (m_scenario.state.off || NowMs() < m_silentUntil) continue;
    if (m_awaitPassword) {
      if (m_scenario.loginEcho && m_scenario.state.echo && c != '\n') echo += c;
      if (c == '\r') {
        m_awaitPassword = false;
        if (!m_silent) Queue(std::move(echo), 0, 0, 0);  // the echo before the answer
        echo.clear();
        Schedule(m_password == m_scenario.loginPassword ? Reply::Ok() : Reply::Error(), true);
        m_password.clear();
      } else if (c != '\n') {
        m_password += c;
      }
      continue;
    }
    if (m_scenario.state.echo) echo += c;
    if (c == '\r') {
      if (!m_silent) {
        const auto& before = m_scenario.state.beforeEcho;
        if (auto it = before.find(Upper(Trim(m_line))); it != before.end()) Queue(it->second, 0, 0, 0);
        // Echo what came so far before the answer.
        Queue(std::move(echo), 0, 0, 0);
        echo.clear();
        OnLine(m_line);
      }
      m_line.clear();
    } else if (c == '\n') {
      // Line feeds between commands are ignored.
    } else if (c == '\b' || c == 0x7F) {
      if (!m_line.empty()) m_line.pop_back();
    } else {
      m_line += c;
    }
  }
  if (!m_silent) Queue(std::move(echo), 0, 0, 0);
  m_cv.notify_all();
}

void ModemSim::FlushOut() {
  const uint64_t now = NowMs();
  while (!m_out.empty() && m_out.begin()->first <= now && m_master >= 0) {
    const std::string& bytes = m_out.begin()->second;
    ssize_t w = write(m_master, bytes.data() + m_outOff, bytes.size() - m_outOff);
    if (w < 0) {
      if (errno == EAGAIN || errno == EINTR) return;
      m_out.clear();  // the line is gone
      m_outOff = 0;
      break;
    }
    m_sent.append(bytes, m_outOff, static_cast<size_t>(w));
    m_outOff += static_cast<size_t>(w);
    if (m_outOff < bytes.size()) continue;  // the pty takes it in pieces
    m_out.erase(m_out.begin());
    m_outOff = 0;
  }
  if (m_out.empty()) m_cv.notify_all();
}

void ModemSim::Run() {
  std::vector<char> buf(65536);
  std::unique_lock<std::mutex> lk(m_mu);
  while (!m_stop) {
    uint64_t now = NowMs();
    Misbehave(now);
    int timeout = 1000;
    if (const uint64_t next = NextMisbehaviour(); next != UINT64_MAX)
      timeout = static_cast<int>(std::min<uint64_t>(next > now ? next - now : 0, 1000));
    bool writeReady = false;
    if (!m_out.empty()) {
      uint64_t due = m_out.begin()->first;
      if (due <= now)
        writeReady = true;
      else
        timeout = std::min(timeout, static_cast<int>(std::min<uint64_t>(due - now, 1000)));
    }
    if (!m_timers.empty()) {
      const uint64_t due = m_timers.begin()->first;
      timeout = due <= now ? 0 : std::min(timeout, static_cast<int>(std::min<uint64_t>(due - now, 1000)));
    }
    pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_master, static_cast<short>(m_inputHeld ? 0 : POLLIN), 0}};
    if (writeReady) fds[1].events |= POLLOUT;
    const nfds_t nfds = m_master >= 0 ? 2 : 1;
    lk.unlock();
    int r = poll(fds, nfds, timeout);
    lk.lock();
    if (r < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      uint64_t v;
      ssize_t rr = read(m_wake, &v, sizeof v);
      (void)rr;
    }
    if (m_stop) break;
    if (nfds == 2 && m_master >= 0) {
      // A hold that came while poll() waited still holds: the bytes stay unread.
      if ((fds[1].revents & POLLIN) && !m_inputHeld) {
        for (int i = 0; i < 16; ++i) {
          ssize_t n = read(m_master, buf.data(), buf.size());
          if (n <= 0) break;
          OnBytes(buf.data(), static_cast<size_t>(n));
          if (static_cast<size_t>(n) < buf.size()) break;
        }
      }
      if (fds[1].revents & (POLLHUP | POLLERR)) {
        // No client end: wait for a wake-up rather than spin.
        lk.unlock();
        pollfd w{m_wake, POLLIN, 0};
        poll(&w, 1, 20);
        lk.lock();
      }
    }
    RunTimers();
    FlushOut();
  }
}

}  // namespace modemsim
