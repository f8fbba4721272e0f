#include "ExecuteLogic.h"

#include "CommandText.h"
#include "IdentParse.h"
#include "ReporterClient.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

long LeadingInt(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                          s[i] == '\v' || s[i] == '\f'))
    ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > 1000000000L) break;  // markers and stamps are short
  }
  return neg ? -v : v;
}

DelayMarker FindDelayMarker(std::string_view text) {
  const long len = static_cast<long>(text.size());
  if (len < 3 || text.substr(text.size() - 3) != "ms]") return {};
  // Test k: "[" at L-5-k, k+1 characters at L-4-k; positions below 0 read as 0.
  for (int k = 1; k <= 5; ++k) {
    const size_t at = static_cast<size_t>(std::max(0L, len - 5 - k));
    if (text[at] != '[') continue;
    const size_t from = static_cast<size_t>(std::max(0L, len - 4 - k));
    const int v = static_cast<int>(LeadingInt(text.substr(std::min(from, text.size()), k + 1)));
    if (v == 0) return {};
    return {v, at};
  }
  return {};
}

std::string CutDelayMarker(std::string_view text) {
  const DelayMarker m = FindDelayMarker(text);
  if (m.delayMs == 0) return std::string(text);
  size_t end = m.bracket;
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(0, end));
}

namespace {

bool ValidStamp(std::string_view s12) {
  if (std::count(s12.begin(), s12.end(), ':') != 2 || std::count(s12.begin(), s12.end(), '.') != 1)
    return false;
  const size_t c1 = s12.find(':');
  const size_t c2 = s12.find(':', c1 + 1);
  const size_t dot = s12.find('.');
  if (!(c1 < c2 && c2 < dot)) return false;
  if (c1 + 1 >= s12.size() || c2 + 1 >= s12.size() || dot + 1 >= s12.size()) return false;
  const long h = LeadingInt(s12.substr(0, c1));
  const long m = LeadingInt(s12.substr(c1 + 1, c2 - c1 - 1));
  const long s = LeadingInt(s12.substr(c2 + 1, dot - c2 - 1));
  const long ms = LeadingInt(s12.substr(dot + 1));
  return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59 && ms >= 0 && ms <= 999;
}

bool StartsWithAt(std::string_view s) {
  return s.size() >= 2 && (s[0] == 'A' || s[0] == 'a') && (s[1] == 'T' || s[1] == 't');
}

void ReplaceAll(std::string& s, std::string_view from, const std::string& to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

std::string HexGroups(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 3);
  char buf[4];
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02x ", c);
    out += buf;
  }
  return out;
}

}  // namespace

std::string CutLogLineStamp(std::string_view text) {
  if (ValidStamp(text.substr(0, 12))) return std::string(text.substr(std::min<size_t>(14, text.size())));
  if (text.size() >= 14 && text.substr(0, 14) == std::string(14, ' ')) return std::string(text.substr(14));
  return std::string(text);
}


ExecutePlan PlanExecute(const ExecuteInput& in) {
  ExecutePlan plan;
  if (std::string refusal = MaskedLineRefusal(in.commandLine, in.fromLogLine); !refusal.empty()) {
    plan.send = true;
    plan.refusal = std::move(refusal);
    return plan;
  }
  std::string cmd = in.fromLogLine ? CutLogLineStamp(in.commandLine) : in.commandLine;
  const std::string echoCopy = cmd;
  cmd = CutDelayMarker(cmd);

  // Whatever it begins with, the reply to a pending password prompt is the
  // password ("atlas-77" too): nothing but the channel sees it in clear.
  const bool password = in.passwordPrompt;
  const bool isAt = StartsWithAt(cmd);
  // The log line is the command before its CR is appended: the file line
  // ends CR LF once, as for any other command.
  const std::string logged = password ? std::string(kPasswordMask) : RedactSecrets(cmd);
  plan.logLine = ">>>:  " + logged;
  if (isAt || in.usernamePrompt || in.passwordPrompt) cmd += '\r';

  const bool apn = in.autoEnterApn && !in.apn.empty() && cmd.find("<APN>") != std::string::npos;
  const bool myNum =
      in.autoCheckMyNum && !in.myNum.empty() && cmd.find("<MyNum>") != std::string::npos;
  if ((apn && !IsCommandSafe(in.apn)) || (myNum && !IsCommandSafe(in.myNum))) {
    plan.send = true;
    plan.refusal = std::string(apn && !IsCommandSafe(in.apn) ? kApnRefused : kMyNumRefused);
    return plan;
  }
  if (apn) ReplaceAll(cmd, "<APN>", in.apn);
  if (myNum) ReplaceAll(cmd, "<MyNum>", in.myNum);
  if (cmd.empty()) return plan;

  plan.send = true;
  plan.secret = password;
  plan.bytes = cmd;
  plan.shown = password ? std::string(kPasswordMask) + "\r" : RedactSecrets(cmd);
  // The bracketed text drops only a trailing CR.
  std::string_view bracket = plan.shown;
  if (!bracket.empty() && bracket.back() == '\r') bracket.remove_suffix(1);
  plan.hexEcho = TimePrefix(in.time) + HexGroups(plan.shown) + "  *** [" + std::string(bracket) + "]\r\n";
  const std::string echoShown = password ? std::string(kPasswordMask) : RedactSecrets(echoCopy);
  plan.localEcho = (in.timeStampOut ? TimePrefix(in.time) : std::string()) + echoShown + "\r\n";
  plan.time = in.time;
  return plan;
}

namespace {

// One line as a pane or the log shows it.
bool LineShowsMask(std::string_view line) {
  // A login reply: the mask alone, or after its prompt ("Password: ********"),
  // with or without the pane's stamp.
  const std::string text = ident::TrimBlanks(CutLogLineStamp(line));
  if (text.ends_with(kPasswordMask)) {
    const std::string before = ident::TrimBlanks(std::string_view(text).substr(0, text.size() - kPasswordMask.size()));
    if (before.empty() || before.back() == ':') return true;
  }
  // A password field that holds the mask alone, read by the rule that masks it.
  return CPinEchoMask::ShowsMask(line);
}

}  // namespace

std::string MaskedLineRefusal(std::string_view commandLine, bool fromLogLine) {
  const std::string cmd = CutDelayMarker(fromLogLine ? CutLogLineStamp(commandLine) : std::string(commandLine));
  // Several pane lines taken at once go out as several commands: each is
  // looked at ("Password:" then "********", "********" then "OK").
  std::string_view rest(cmd);
  for (;;) {
    const size_t end = rest.find_first_of("\r\n");
    std::string_view line = rest.substr(0, end);
    if (LineShowsMask(line)) return std::string(kMaskedRefused);
    // The Hex pane's echo shows the command after its bytes, in brackets:
    // "41 54 ... 0d   *** [AT+CPIN=****]", or "[********]" taken alone.
    const std::string shown = ident::TrimBlanks(line);
    std::string_view trimmed(shown);
    if (trimmed.ends_with(']')) {
      trimmed.remove_suffix(1);
      const size_t echo = trimmed.find("*** [");
      const size_t open = echo != std::string_view::npos ? echo + 4 : trimmed.find('[');
      if (open != std::string_view::npos && LineShowsMask(trimmed.substr(open + 1)))
        return std::string(kMaskedRefused);
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return {};
}

bool RunExecute(const ExecutePlan& plan, bool hexView, bool localEcho, IExecuteTarget& target) {
  if (!plan.send) return false;
  if (!plan.refusal.empty()) {
    target.Notice(plan.refusal);  // the command line stays for the user to mend
    return false;
  }
  target.AppendLogLine(plan.logLine, plan.time);
  if (hexView) target.EchoHex(plan.hexEcho);
  if (localEcho) target.EchoLocal(plan.localEcho);
  target.SetSentCommand(plan.bytes, plan.shown, plan.secret);
  const int queued = target.Write(plan.bytes, plan.secret);
  const bool whole = queued == static_cast<int>(plan.bytes.size());
  if (!whole) target.Notice(std::string(kNotSentNotice));
  target.ClearCommandLine();
  return whole;
}

SwitchResult ApplySwitches(std::string_view text, SwitchSettings& settings) {
  SwitchResult r;
  struct Group {
    const char* yes;
    const char* no;
    const char* query;
    const char* format;
    bool* value;
  } groups[2] = {
      {"@yes@InitialAT@", "@no@InitialAT@", "@q@InitialAT@", "InitialAT: %d \r\n", &settings.sendInitialAt},
      {"@yes@dtrLowHigh@", "@no@dtrLowHigh@", "@q@dtrLowHigh@", "DTRLowHigh: %d \r\n", &settings.dtrLowHigh},
  };
  for (int g = 0; g < 2; ++g) {
    const Group& gr = groups[g];
    if (text.find(gr.yes) != std::string_view::npos) {
      *gr.value = true;
    } else if (text.find(gr.no) != std::string_view::npos) {
      *gr.value = false;
    } else if (text.find(gr.query) != std::string_view::npos) {
      char buf[64];
      std::snprintf(buf, sizeof buf, gr.format, *gr.value ? 1 : 0);
      r.messages[g] = buf;
    } else {
      continue;
    }
    r.recognised = true;
  }
  return r;
}
