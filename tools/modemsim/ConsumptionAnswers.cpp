#include "ConsumptionAnswers.h"

#include <array>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AtArgs.h"

namespace modemsim {

namespace {

constexpr int kRules = 10;
constexpr long long kMaxCount = 2147483647;  // duration and threshold
// The longest command an event entry keeps.
constexpr size_t kMaxEventCommand = 200;

// The event monitor's entries in the order the read lists them; the
// consumption alerts are the last five.
const char* const kEventLabels[] = {"VBATT",   "DTR",     "ROAM",   "CONTDEACT", "RING",
                                    "STARTUP", "REGISTERED", "SMSIN", "CONSUME1", "CONSUME2",
                                    "CONSUME3", "CONSUME4", "CONSUME5"};
constexpr size_t kEventCount = sizeof kEventLabels / sizeof kEventLabels[0];

struct Rule {
  int service = 7;  // IP data sent
  int enabled = 0;
  long long duration = 0;
  long long threshold = 0;
  int action = 0;
};

struct Event {
  int mode = 0;
  std::string command;
};

struct Consumption {
  int enable = 0;     // 0 off, 1 off except the life counter, 2 on
  int storeMode = 0;  // 0 at shutdown, 1 also periodically
  int period = 0;     // hours: 0 or 8-24
  std::array<Rule, kRules> rules{};
  std::array<Event, kEventCount> events{};
  int evmoni = 0;
  int ipCid = 1;
  int ipProtocol = 0;
  std::string ipAddress;
  int ipPort = 0;
};

struct Arg {
  std::string text;
  bool quoted = false;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The arguments of a set command as a module reads them: blanks around
// fields dropped; a quoted string ends at the next quote and takes \HH for
// the character HH ("\22" is a quote). nullopt for a string that is not
// closed, a quote inside an unquoted field, a backslash not followed by two
// hex digits, or text after a string's closing quote.
std::optional<std::vector<Arg>> SplitArgs(const std::string& s) {
  std::vector<Arg> out;
  size_t i = 0;
  auto blanks = [&] {
    while (i < s.size() && s[i] == ' ') ++i;
  };
  for (;;) {
    blanks();
    Arg a;
    if (i < s.size() && s[i] == '"') {
      a.quoted = true;
      bool closed = false;
      for (++i; i < s.size(); ++i) {
        if (s[i] == '"') {
          closed = true;
          ++i;
          break;
        }
        if (s[i] == '\\') {
          if (i + 2 >= s.size() || HexValue(s[i + 1]) < 0 || HexValue(s[i + 2]) < 0)
            return std::nullopt;
          a.text += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
          i += 2;
          continue;
        }
        a.text += s[i];
      }
      if (!closed) return std::nullopt;
      blanks();
    } else {
      for (; i < s.size() && s[i] != ','; ++i) {
        if (s[i] == '"') return std::nullopt;
        a.text += s[i];
      }
      while (!a.text.empty() && a.text.back() == ' ') a.text.pop_back();
    }
    out.push_back(std::move(a));
    if (i >= s.size()) return out;
    if (s[i] != ',') return std::nullopt;
    ++i;
  }
}

// An unquoted decimal number from min to max.
std::optional<long long> Number(const Arg& a, long long min, long long max) {
  if (a.quoted || a.text.empty() || a.text.size() > 10) return std::nullopt;
  long long v = 0;
  for (char c : a.text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

bool IsIpv4(const std::string& s) {
  int parts = 0;
  size_t i = 0;
  while (i <= s.size()) {
    size_t dot = s.find('.', i);
    if (dot == std::string::npos) dot = s.size();
    const Arg part{s.substr(i, dot - i), false};
    if (!Number(part, 0, 255) || part.text.size() > 3) return false;
    ++parts;
    i = dot + 1;
  }
  return parts == 4;
}

int EventIndex(const std::string& label) {
  const std::string u = Upper(label);
  for (size_t i = 0; i < kEventCount; ++i)
    if (u == kEventLabels[i]) return static_cast<int>(i);
  return -1;
}

std::string RuleLine(int id, const Rule& r) {
  return "#CONSUMECFG: " + std::to_string(id) + "," + std::to_string(r.service) + "," +
         std::to_string(r.enabled) + "," + std::to_string(r.duration) + "," +
         std::to_string(r.threshold) + "," + std::to_string(r.action);
}

}  // namespace

void AddConsumptionAnswers(Scenario& s) {
  // Handlers are copied into each module; they share one state, which the
  // module's lock guards.
  auto st = std::make_shared<Consumption>();

  s.Handle("AT#ENACONSUME", [st](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 13);
    if (!rest) return std::nullopt;
    if (*rest == "?")
      return Reply::Ok({"#ENACONSUME: " + std::to_string(st->enable) + "," +
                        std::to_string(st->storeMode) + "," + std::to_string(st->period)});
    if (*rest == "=?") return Reply::Ok({"#ENACONSUME: (0-2),(0,1),(0,8-24)"});
    if (rest->empty() || (*rest)[0] != '=') return ss.CmeError(50);
    auto args = SplitArgs(rest->substr(1));
    if (!args || args->size() > 3) return ss.CmeError(50);
    auto enable = Number((*args)[0], 0, 2);
    std::optional<long long> mode = st->storeMode, period = st->period;
    if (args->size() > 1) mode = Number((*args)[1], 0, 1);
    if (args->size() > 2) period = Number((*args)[2], 0, 24);
    // The period is 0 or 8 to 24 hours.
    if (!enable || !mode || !period || (*period > 0 && *period < 8)) return ss.CmeError(50);
    st->enable = static_cast<int>(*enable);
    st->storeMode = static_cast<int>(*mode);
    st->period = static_cast<int>(*period);
    return Reply::Ok();
  });

  s.Handle("AT#CONSUMECFG", [st](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 13);
    if (!rest) return std::nullopt;
    if (*rest == "?") {
      std::vector<std::string> lines;
      for (int i = 0; i < kRules; ++i) lines.push_back(RuleLine(i + 1, st->rules[i]));
      return Reply::Ok(lines);
    }
    if (*rest == "=?")
      return Reply::Ok({"#CONSUMECFG: (1-10),(1-12),(0,1),(0-2147483647),(0-2147483647),(0-5)"});
    if (rest->empty() || (*rest)[0] != '=') return ss.CmeError(50);
    auto args = SplitArgs(rest->substr(1));
    if (!args || args->size() != 6) return ss.CmeError(50);
    // An empty duration or threshold counts as 0.
    auto count = [](const Arg& a) -> std::optional<long long> {
      if (!a.quoted && a.text.empty()) return 0;
      return Number(a, 0, kMaxCount);
    };
    auto id = Number((*args)[0], 1, kRules);
    auto service = Number((*args)[1], 1, 12);
    auto enabled = Number((*args)[2], 0, 1);
    auto duration = count((*args)[3]);
    auto threshold = count((*args)[4]);
    auto action = Number((*args)[5], 0, 5);
    if (!id || !service || !enabled || !duration || !threshold || !action) return ss.CmeError(50);
    Rule& r = st->rules[static_cast<size_t>(*id - 1)];
    r.service = static_cast<int>(*service);
    r.enabled = static_cast<int>(*enabled);
    r.duration = *duration;
    r.threshold = *threshold;
    r.action = static_cast<int>(*action);
    return Reply::Ok();
  });

  s.Handle("AT#EVMONI", [st](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 9);
    if (!rest) return std::nullopt;
    if (*rest == "?") {
      // The stored command as it is kept: its quotes appear as they are.
      std::vector<std::string> lines;
      for (size_t i = 0; i < kEventCount; ++i)
        lines.push_back(std::string("#EVMONI: \"") + kEventLabels[i] + "\"," +
                        std::to_string(st->events[i].mode) + ",\"" + st->events[i].command + "\"");
      return Reply::Ok(lines);
    }
    if (*rest == "=?") {
      std::string labels;
      for (const char* l : kEventLabels) labels += std::string(labels.empty() ? "" : ",") + "\"" + l + "\"";
      return Reply::Ok({"#EVMONI: (" + labels + "),(0,1),(0)"});
    }
    if (rest->empty() || (*rest)[0] != '=') return ss.CmeError(50);
    auto args = SplitArgs(rest->substr(1));
    // label, mode, and optionally the parameter number (0: the command) and
    // the command.
    if (!args || (args->size() != 2 && args->size() != 4)) return ss.CmeError(50);
    const int index = (*args)[0].quoted ? EventIndex((*args)[0].text) : -1;
    auto mode = Number((*args)[1], 0, 1);
    if (index < 0 || !mode) return ss.CmeError(50);
    Event& e = st->events[static_cast<size_t>(index)];
    if (args->size() == 4) {
      const Arg& command = (*args)[3];
      if (!Number((*args)[2], 0, 0) || !command.quoted || command.text.size() > kMaxEventCommand)
        return ss.CmeError(50);
      for (char c : command.text)
        if (static_cast<unsigned char>(c) < 0x20) return ss.CmeError(50);
      e.command = command.text;
    }
    e.mode = static_cast<int>(*mode);
    return Reply::Ok();
  });

  s.Handle("AT#ENAEVMONI", [st](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 12);
    if (!rest) return std::nullopt;
    if (*rest == "?") return Reply::Ok({"#ENAEVMONI: " + std::to_string(st->evmoni)});
    if (*rest == "=?") return Reply::Ok({"#ENAEVMONI: (0,1)"});
    if (rest->empty() || (*rest)[0] != '=') return ss.CmeError(50);
    auto args = SplitArgs(rest->substr(1));
    std::optional<long long> on;
    if (args && args->size() == 1) on = Number((*args)[0], 0, 1);
    if (!on) return ss.CmeError(50);
    st->evmoni = static_cast<int>(*on);
    return Reply::Ok();
  });

  s.Handle("AT#IPCONSUMECFG", [st](Session& ss, const std::string& line) -> std::optional<Reply> {
    auto rest = Rest(line, 15);
    if (!rest) return std::nullopt;
    // The last field is always 0 here; the program does not use it.
    if (*rest == "?")
      return Reply::Ok({"#IPCONSUMECFG: " + std::to_string(st->ipCid) + "," +
                        std::to_string(st->ipProtocol) + ",\"" + st->ipAddress + "\"," +
                        std::to_string(st->ipPort) + ",0"});
    if (*rest == "=?") return Reply::Ok({"#IPCONSUMECFG: (1-6),(0,1),,(1-65535)"});
    if (rest->empty() || (*rest)[0] != '=') return ss.CmeError(50);
    auto args = SplitArgs(rest->substr(1));
    if (!args || args->size() != 4) return ss.CmeError(50);
    auto cid = Number((*args)[0], 1, 6);
    auto protocol = Number((*args)[1], 0, 1);
    auto port = Number((*args)[3], 1, 65535);
    const Arg& address = (*args)[2];
    if (!cid || !protocol || !port || !address.quoted || !IsIpv4(address.text))
      return ss.CmeError(50);
    st->ipCid = static_cast<int>(*cid);
    st->ipProtocol = static_cast<int>(*protocol);
    st->ipAddress = address.text;
    st->ipPort = static_cast<int>(*port);
    return Reply::Ok();
  });
}

}  // namespace modemsim
