#include "Disconnect.h"

#include <algorithm>

#include "GlobalLock.h"
#include "OwnAnswer.h"
#include "ResultWait.h"

namespace {
constexpr uint32_t kStorageMs = 4000;
constexpr uint32_t kStorageSettleMs = 50;
constexpr int kMaxRead = 1023;
constexpr uint64_t kLoopStopMs = 1000;
}  // namespace

std::string FirstQuotedStorage(std::string_view answer) {
  for (size_t open = answer.find('"'); open != std::string_view::npos;
       open = answer.find('"', open + 1)) {
    size_t i = open + 1;
    while (i < answer.size() && answer[i] >= 'A' && answer[i] <= 'Z') ++i;
    if (i < answer.size() && answer[i] == '"') return std::string(answer.substr(open, i - open + 1));
  }
  return {};
}

namespace {
constexpr uint32_t kRecheckMs = 10;
constexpr uint32_t kSliceMs = 50;

int Earliest(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

// The ok of either result form: a module set to numeric result codes ends
// with the line "0" and would otherwise cost the whole wait and a failure.
// An error result ("ERROR", "+CME ERROR: <err>", the line "4") ends the wait
// at once with false: the module has answered.
bool WaitOk(IAtLink& link, uint32_t ms) {
  const uint64_t start = link.NowMs();
  for (;;) {
    const int ok = Earliest(FindWaitText(link, WaitText::Plain("OK")), FindWaitText(link, WaitText::Code('0')));
    const int error = Earliest(FindWaitText(link, WaitText::Plain("ERROR")), FindWaitText(link, WaitText::Code('4')));
    if (ok >= 0 && (error < 0 || ok < error)) return true;
    if (error >= 0) return false;
    const uint64_t elapsed = link.NowMs() - start;
    if (elapsed >= ms) return false;
    const uint32_t left = static_cast<uint32_t>(ms - elapsed);
    // A digit and CR inside other text ("250\r"): the result line it might
    // start needs more bytes, so look again shortly. Otherwise wait for a
    // verbose result, a slice at a time so that a numeric one is seen too.
    if (link.FindInRx("0\r") >= 0 || link.FindInRx("4\r") >= 0) {
      link.SleepMs(std::min(left, kRecheckMs));
      continue;
    }
    bool ignored = false;
    if (link.WaitForEither("OK", "ERROR", std::min(left, kSliceMs), &ignored) == -1) return false;
  }
}

// Writes command and waits up to kStorageMs for its "OK" after its own echo:
// a late answer of the command before (the phonebook's "SM" held past its
// wait) neither ends this wait nor is read as this answer.
bool SendWaitOk(IAtLink& link, std::string_view command) {
  const uint64_t start = link.NowMs();
  link.Write(command);
  ReadThroughEcho(link, command, kStorageMs);
  return WaitOk(link, MsLeft(link, start, kStorageMs));
}

// One query of SaveInitialStorages; 0, or the two failure codes. tag: the
// answer's own prefix.
int SaveOne(IAtLink& link, std::string_view command, std::string_view tag, int noOk, int noName,
            std::string& out) {
  if (!SendWaitOk(link, command)) return noOk;
  link.SleepMs(kStorageSettleMs);
  if (link.RxAvailable() <= 0) return 0;
  std::string answer;
  link.Read(answer, kMaxRead);
  // The read buffer is a C string: a zero byte ends the text.
  answer.resize(std::min(answer.size(), answer.find('\0')));
  // An unsolicited line that came first (+CMTI: "SM",3) holds a quoted
  // storage too: the name is looked for from the answer's own line on.
  const size_t at = answer.find(tag);
  std::string name = FirstQuotedStorage(at == std::string::npos ? answer : answer.substr(at));
  if (name.empty()) return noName;
  out = name;
  return 0;
}
}  // namespace

int SaveInitialStorages(IAtLink* link, SavedStorages& saved) {
  if (!link) return -1;
  // Each on its own: a module without phonebook storages still has message
  // memories the inbox changes, and Disconnect gives them back.
  const int phonebook = SaveOne(*link, "AT+CPBS?\r", "+CPBS:", -3, -4, saved.phonebook);
  link->RxFlush();
  const int messages = SaveOne(*link, "AT+CPMS?\r", "+CPMS:", -5, -6, saved.messages);
  return phonebook ? phonebook : messages;
}

int RestoreStorages(IAtLink* link, const SavedStorages& saved) {
  if (!link) return -1;
  if (!link->IsOpen()) return -2;
  if (saved.phonebook.empty() && saved.messages.empty()) return 1;
  int r = 0;
  if (!saved.phonebook.empty()) {
    link->RxFlush();
    if (!SendWaitOk(*link, "AT+CPBS=" + saved.phonebook + "\r")) r = -3;
  }
  if (!saved.messages.empty()) {
    link->RxFlush();
    if (!SendWaitOk(*link, "AT+CPMS=" + saved.messages + "\r") && r == 0) r = -4;
  }
  return r;
}

const char* RestingLabel(IdentityField field) {
  switch (field) {
    case IdentityField::First: return "IMEI:";
    case IdentityField::Manufacturer: return "Manufacturer:";
    case IdentityField::Model: return "Model:";
    case IdentityField::Firmware: return "Fw Release:";
  }
  return "";
}

DisconnectResult RunDisconnect(DisconnectContext& ctx, ConnectState& st,
                               std::shared_ptr<IAtLink> link, const SavedStorages& saved) {
  DisconnectResult res;
  IDisconnectHost& host = ctx.host;
  host.RaiseLineWaitAbort();
  if (!st.connected) return res;
  res.ran = true;
  host.EnterBusy();
  host.EndChannelUsers();

  // The loop is stopped also when there is no channel: it may still run on
  // one that failed.
  ctx.rxThread.Stop();
  IClock* clock = ctx.clock ? ctx.clock : &SteadyClock::Instance();
  if (!ctx.portGone) clock->SleepMs(kLoopStopMs);
  res.loopLeft = ctx.rxThread.WaitLoopLeft(ctx.loopLeaveBoundMs);
  {
    std::lock_guard<std::recursive_mutex> lk(g_serialLock);
    if (link) res.restore = RestoreStorages(link.get(), saved);
    host.DropChannel();
    link.reset();
  }
  st.connected = false;
  host.EnterDisconnected();
  return res;
}
