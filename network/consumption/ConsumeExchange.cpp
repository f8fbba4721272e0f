/*
 * Sends one command at a time and gathers its answer until a final result, the end of the time or
 * a dead link. Exchange is the path for every command: it clears old input, writes, reads past the
 * echo and then waits for the result. The readers parse only an answer that ended in OK, and the
 * writers report just whether it did. A link that is not usable is kept apart from a module that
 * stays silent.
 */
#include "ConsumeExchange.h"

#include "ConsumeParse.h"
#include "OwnAnswer.h"

namespace {

// Reads whatever is unread into text, showing it; false when the link is
// not usable.
bool Drain(IAtLink& link, IEchoSink* echo, std::string* text) {
  for (;;) {
    const int n = link.RxAvailable();
    if (n < 0) return false;
    if (n == 0) return true;
    std::string chunk;
    // A read that yields nothing ends the loop as if all were read; only a negative count reports
    // the link as unusable.
    if (link.Read(chunk, n) <= 0) return true;
    Echo(echo, chunk);
    if (text) text->append(chunk);
  }
}

// The final result in text: a whole line (a CR LF before and after it)
// that is OK, ERROR, +CME ERROR: ... or +CMS ERROR: .... The first piece
// before any CR LF is the echo, never a result.
std::optional<AtResult> FinalResult(std::string_view text) {
  size_t start = text.find("\r\n");
  while (start != std::string_view::npos) {
    const size_t from = start + 2;
    const size_t end = text.find("\r\n", from);
    // A line still without its CR LF may be half received; the caller comes back with more text.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(from, end - from);
    if (line == "OK") return AtResult::kOk;
    if (line == "ERROR" || line.substr(0, 11) == "+CME ERROR:" || line.substr(0, 11) == "+CMS ERROR:")
      return AtResult::kError;
    // The CR LF that ends one line also begins the next. In "\r\n+X: 1\r\nOK\r\n", skipping past
    // it would leave OK without a leading CR LF and unseen.
    start = end;
  }
  return std::nullopt;
}

}  // namespace

// Unread bytes are shown before the flush would discard them.
void ClearRings(IAtLink& link, IEchoSink* echo) {
  Drain(link, echo, nullptr);
  link.RxFlush();
  link.TxFlush();
}

// The text grows over the passes, so a result split between two reads is still found. Input is
// read before the time is checked: even with ms 0, an answer already received counts.
AtAnswer ReadFinalResult(IAtLink& link, IEchoSink* echo, uint32_t ms) {
  AtAnswer a;
  const uint64_t start = link.NowMs();
  for (;;) {
    if (!Drain(link, echo, &a.text)) {
      a.result = AtResult::kNotOpen;
      return a;
    }
    if (std::optional<AtResult> r = FinalResult(a.text)) {
      a.result = *r;
      return a;
    }
    // A wait that merely times out goes round once more, so bytes that came at the last moment are
    // still examined. The test also keeps ms - elapsed from wrapping.
    const uint64_t elapsed = link.NowMs() - start;
    if (elapsed >= ms) return a;  // kNoAnswer
    // Every line ends with LF: wait for the next one.
    if (link.WaitFor("\n", static_cast<uint32_t>(ms - elapsed)) == -1) {
      a.result = AtResult::kNotOpen;
      return a;
    }
  }
}

AtAnswer Exchange(IAtLink& link, IEchoSink* echo, std::string_view command, uint32_t ms) {
  if (!link.IsOpen()) return {AtResult::kNotOpen, {}};
  ClearRings(link, echo);
  const uint64_t start = link.NowMs();
  // A partial write counts as a link that is not open.
  if (link.Write(command) != static_cast<int>(command.size())) return {AtResult::kNotOpen, {}};
  // "\r\n+CREG: 0,1\r\n\r\nOK\r\nAT#ENACONSUME?\r...": what came before the
  // echo is shown but holds neither the command's answer nor its final result.
  const std::string echoed = ReadThroughEcho(link, command, ms);
  Echo(echo, echoed);
  // The echo and the answer share one time limit, counted from before the write.
  AtAnswer a = ReadFinalResult(link, echo, MsLeft(link, start, ms));
  // Put back only after the result was found, so an earlier OK cannot be taken for this command's,
  // while OwnAnswer gets the text with the echo in it.
  a.text.insert(0, echoed);
  return a;
}

// Only silence is asked about again; an error is an answer and ends the probe.
ProbeOutcome ProbeConsume(IAtLink& link, IEchoSink* echo) {
  ProbeOutcome out;
  AtAnswer a = Exchange(link, echo, "AT#ENACONSUME?\r", kProbeFirstMs);
  if (a.result == AtResult::kNoAnswer) {
    link.SleepMs(50);
    a = Exchange(link, echo, "AT#ENACONSUME?\r", kProbeSecondMs);
  }
  if (a.result == AtResult::kNotOpen) {
    out.present = -2;
    return out;
  }
  if (a.result != AtResult::kOk) return out;  // refused, or silent twice
  link.SleepMs(30);
  // A refusal here clears only ipConsume; the feature still counts as present.
  out.ipConsume = Exchange(link, echo, "AT#IPCONSUMECFG?\r", kProbeIpMs).result == AtResult::kOk;
  out.present = 1;
  return out;
}

// Returns -3 without an OK, otherwise the parser's code. out changes only on kEnaParsed, so the
// caller keeps its old values after a failure.
int ReadEnaConsume(IAtLink& link, IEchoSink* echo, EnaConsumeValues& out) {
  constexpr std::string_view kCommand = "AT#ENACONSUME?\r";
  const AtAnswer a = Exchange(link, echo, kCommand, kEnaConsumeReadMs);
  if (a.result != AtResult::kOk) return -3;
  EnaConsumeValues v;
  const int r = ParseEnaConsume(OwnAnswer(a.text, kCommand), v);
  if (r == kEnaParsed) out = v;
  return r;
}

// The parser sees out only after an OK.
bool ReadConsumeCfg(IAtLink& link, IEchoSink* echo, ConsumeRules& out) {
  constexpr std::string_view kCommand = "AT#CONSUMECFG?\r";
  const AtAnswer a = Exchange(link, echo, kCommand, kConsumeCfgReadMs);
  return a.result == AtResult::kOk && ParseConsumeCfg(OwnAnswer(a.text, kCommand), out);
}

bool ReadEvMoni(IAtLink& link, IEchoSink* echo, ConsumeActions& out) {
  constexpr std::string_view kCommand = "AT#EVMONI?\r";
  const AtAnswer a = Exchange(link, echo, kCommand, kEvMoniReadMs);
  return a.result == AtResult::kOk && ParseEvMoni(OwnAnswer(a.text, kCommand), out);
}

bool ReadIpConsumeCfg(IAtLink& link, IEchoSink* echo, std::string& address, std::string& port) {
  constexpr std::string_view kCommand = "AT#IPCONSUMECFG?\r";
  const AtAnswer a = Exchange(link, echo, kCommand, kIpConsumeCfgReadMs);
  return a.result == AtResult::kOk && ParseIpConsumeCfg(OwnAnswer(a.text, kCommand), address, port);
}

bool WriteCommand(IAtLink& link, IEchoSink* echo, std::string_view command, uint32_t ms) {
  return Exchange(link, echo, command, ms).result == AtResult::kOk;
}

// The order is address, stored command, then enabling, with a pause after each of the first two.
// The first failure stops the sequence, and what was already accepted is not undone.
bool WriteAction(IAtLink& link, IEchoSink* echo, const ActionCommands& commands) {
  if (!commands.refusal.empty() || commands.evmoniCommand.empty()) return false;
  if (!commands.ipCommand.empty()) {
    if (!WriteCommand(link, echo, commands.ipCommand)) return false;
    link.SleepMs(50);
  }
  if (!WriteCommand(link, echo, commands.evmoniCommand)) return false;
  link.SleepMs(80);
  return WriteCommand(link, echo, kEnaEvMoniCommand);
}
