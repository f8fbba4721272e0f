#include "Disconnect.h"

#include <algorithm>

#include "GlobalLock.h"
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
// The ok of either result form: a module set to numeric result codes ends
// with the line "0" and would otherwise cost the whole wait and a failure.
bool WaitOk(IAtLink& link) {
  return WaitForEitherText(link, WaitText::Plain("OK"), WaitText::Code('0'), kStorageMs, nullptr) >= 0;
}

// One query of SaveInitialStorages; 0, or the two failure codes. tag: the
// answer's own prefix.
int SaveOne(IAtLink& link, std::string_view command, std::string_view tag, int noOk, int noName,
            std::string& out) {
  link.Write(command);
  if (!WaitOk(link)) return noOk;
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
  int r = SaveOne(*link, "AT+CPBS?\r", "+CPBS:", -3, -4, saved.phonebook);
  if (r) return r;
  return SaveOne(*link, "AT+CPMS?\r", "+CPMS:", -5, -6, saved.messages);
}

int RestoreStorages(IAtLink* link, const SavedStorages& saved) {
  if (!link) return -1;
  if (!link->IsOpen()) return -2;
  if (saved.phonebook.empty()) return 1;
  link->RxFlush();
  link->Write("AT+CPBS=" + saved.phonebook + "\r");
  if (!WaitOk(*link)) return -3;
  if (saved.messages.empty()) return 1;
  link->RxFlush();
  link->Write("AT+CPMS=" + saved.messages + "\r");
  if (!WaitOk(*link)) return -4;
  return 0;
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
