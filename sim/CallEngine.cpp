#include "CallEngine.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "ModuleWait.h"
#include "ResultWait.h"
#include "SimStatus.h"

// ---- CallSignals

void CallSignals::HangUp() {
  std::lock_guard<std::mutex> lk(m_mu);
  m_hangUp = true;
}

void CallSignals::ListHangUp() {
  std::lock_guard<std::mutex> lk(m_mu);
  m_listHangUp = true;
}

void CallSignals::HandOver(std::string number) {
  std::lock_guard<std::mutex> lk(m_mu);
  m_pending = std::move(number);
  m_newNumber = true;
}

bool CallSignals::TakeHangUp() {
  std::lock_guard<std::mutex> lk(m_mu);
  return std::exchange(m_hangUp, false);
}

bool CallSignals::TakeListHangUp() {
  std::lock_guard<std::mutex> lk(m_mu);
  return std::exchange(m_listHangUp, false);
}

bool CallSignals::NewNumber() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_newNumber;
}

std::string CallSignals::TakeNumber() {
  std::lock_guard<std::mutex> lk(m_mu);
  m_newNumber = false;
  return std::exchange(m_pending, std::string());
}

bool CallSignals::Pending() const {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_hangUp || m_listHangUp || m_newNumber;
}

void CallSignals::Clear() {
  std::lock_guard<std::mutex> lk(m_mu);
  m_hangUp = m_listHangUp = m_newNumber = false;
  m_pending.clear();
}

// ---- the worker

namespace {

// How often the worker looks at what arrived and at its signals.
constexpr uint32_t kSliceMs = 50;

struct Seen {
  enum Kind { kQuiet, kAsked, kLost, kAnswered, kNoCarrier, kFailed };
  Seen() = default;
  explicit Seen(Kind k) : kind(k) {}
  Kind kind = kQuiet;
  std::string text;  // kFailed: the result as the module named it
  int offset = -1;   // where the result stands in the unread bytes
  size_t length = 0;
};

struct CallResult {
  const char* verbose;  // as it stands between line ends
  char numeric;         // its numeric code
  Seen::Kind kind;
  const char* name;
};

// The results that end or answer a dial (3GPP TS 27.007 / V.250).
constexpr CallResult kResults[] = {
    {"\nOK\r", '0', Seen::kAnswered, "OK"},
    {"\nNO CARRIER\r", '3', Seen::kNoCarrier, "NO CARRIER"},
    {"\nBUSY\r", '7', Seen::kFailed, "BUSY"},
    {"\nNO ANSWER\r", '8', Seen::kFailed, "NO ANSWER"},
    {"\nNO DIALTONE\r", '6', Seen::kFailed, "NO DIALTONE"},
    {"\nERROR\r", '4', Seen::kFailed, "ERROR"},
};

// The earliest result in the unread bytes, verbose ("\r\nBUSY\r\n") or
// numeric ("7\r" on a line of its own), or a "+CME ERROR:" line.
Seen FindCallResult(IAtLink& link, bool numeric) {
  Seen best;
  for (const CallResult& r : kResults) {
    const WaitText t = numeric ? WaitText::Code(r.numeric) : WaitText::Plain(r.verbose);
    const int at = FindWaitText(link, t);
    if (at < 0 || (best.offset >= 0 && at >= best.offset)) continue;
    best.kind = r.kind;
    best.text = r.name;
    best.offset = at;
    best.length = numeric ? 2 : std::string_view(r.verbose).size();
  }
  const int cme = link.FindInRx("+CME ERROR:");
  if (cme >= 0 && (best.offset < 0 || cme < best.offset)) {
    best.kind = Seen::kFailed;
    best.text.clear();  // read with the line
    best.offset = cme;
    best.length = 0;
  }
  return best;
}

// Watches up to ms for a result, a request of the window or a lost channel.
Seen Watch(IAtLink& link, const DialJob& job, uint32_t ms) {
  const uint64_t start = link.NowMs();
  for (;;) {
    if (!link.IsOpen()) return Seen{Seen::kLost};
    Seen s = FindCallResult(link, job.numeric);
    if (s.offset >= 0) return s;
    if (job.control->Pending()) return Seen{Seen::kAsked};
    const uint64_t elapsed = link.NowMs() - start;
    if (elapsed >= ms) return Seen{Seen::kQuiet};
    link.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(kSliceMs, ms - elapsed)));
  }
}

// The pause between cycles, cut short by a request.
void Pause(IAtLink& link, const CallSignals& signals, uint32_t ms) {
  const uint64_t start = link.NowMs();
  for (;;) {
    if (signals.Pending() || !link.IsOpen()) return;
    const uint64_t elapsed = link.NowMs() - start;
    if (elapsed >= ms) return;
    link.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(kSliceMs, ms - elapsed)));
  }
}

// Reads the unread bytes through the result seen and returns its text; a
// "+CME ERROR: <err>" line is read whole, its rest coming with the same
// answer. What came after the result stays unread.
std::string TakeResult(IAtLink& link, const Seen& seen) {
  std::string bytes;
  link.Read(bytes, seen.offset + static_cast<int>(seen.length));
  if (seen.length > 0) return seen.text;
  auto lineEnd = [&] {
    const int cr = link.FindInRx("\r"), lf = link.FindInRx("\n");
    return cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf);
  };
  int end = lineEnd();
  if (end < 0) {
    link.SleepMs(kSliceMs);
    end = lineEnd();
  }
  link.Read(bytes, end < 0 ? link.RxAvailable() : end);
  return bytes;
}

// ATH, waiting for its "OK"; the report says whether it came.
void HangUp(IAtLink& link, const DialJob& job, ICallReport& report, int answered, int unanswered) {
  // An answer of the dial still unread is not the hang-up's.
  FlushBoth(link);
  link.Write("ATH\r");
  // A dial's late "OK" ahead of the echo is no word that the call ended.
  const ModuleAnswer a = WaitOwnFinalResult(link, "ATH\r", kHangUpMs, job.numeric);
  FlushBoth(link);
  report.CallState(CallReport{a.Done() ? answered : unanswered, 0, {}});
}

}  // namespace

void DialWorker(const DialJob& job, ICallReport& report) {
  IAtLink& link = *job.link;
  CallSignals& signals = *job.control;
  link.Write("ATD" + job.number + ";\r");
  // The dials that have not ended: a further number is dialled with the
  // call up (the module holds it), so the end of one leaves the other up.
  int calls = 1;
  // A SIM check ran out of time: its answer may still come.
  bool lateCheck = false;
  for (int cycle = 0; cycle < kDialCycles; ++cycle) {
    Seen seen = Watch(link, job, kCallWatchMs);
    switch (seen.kind) {
      case Seen::kLost:
        report.CallState(CallReport{kCallHangUpFailed, 0, {}});
        return;
      case Seen::kNoCarrier:
      case Seen::kFailed: {
        const std::string text = TakeResult(link, seen);
        // A late check's "ERROR" ends no call. Should it be a call's after
        // all, a call is thought up that is not: the hang-up is then one ATH
        // too many, never a call left up.
        if (lateCheck && (text == "ERROR" || text.rfind("+CME ERROR:", 0) == 0)) {
          lateCheck = false;
          break;
        }
        const CallReport end = seen.kind == Seen::kNoCarrier ? CallReport{kCallNoCarrier, 0, {}}
                                                             : CallReport{kCallEndedByModule, 0, text};
        if (--calls > 0) {
          report.CallGoesOn(end);
          break;
        }
        FlushBoth(link);
        report.CallState(end);
        return;
      }
      case Seen::kAnswered: {
        // What came after the "OK" (the end of the call) stays unread.
        std::string ok;
        link.Read(ok, seen.offset + static_cast<int>(seen.length));
        // The answer of a SIM check that ran out of time: no dial's.
        if (ok.find("+CPIN:") != std::string::npos) {
          lateCheck = false;
          break;
        }
        report.CallAnswered();
        break;
      }
      case Seen::kAsked:
      case Seen::kQuiet:
        break;
    }
    Pause(link, signals, kCallPauseMs);
    if (signals.TakeHangUp()) {
      HangUp(link, job, report, kCallHungUp, kCallHangUpFailed);
      return;
    }
    if (signals.NewNumber()) {
      FlushBoth(link);
      const SimStatus status = CheckSimStatus(&link, nullptr, {}, SimCheckVariant::kDialWorker, job.numeric);
      // Not dialled, the number is dropped; the call that is up stays up,
      // and stays the worker's to end.
      const std::string next = signals.TakeNumber();
      if (!SimStatusGoesOn(status)) {
        lateCheck = status == kSimTimeout;
        report.CallGoesOn(CallReport{kCallSimFailed, status, {}});
      } else if (!next.empty()) {
        // The call that is up stays; the module holds it for the new one.
        link.Write("ATD" + next + ";\r");
        ++calls;
      }
    }
    if (signals.TakeListHangUp()) {
      HangUp(link, job, report, kCallHungUpForList, kCallListHangUpFailed);
      return;
    }
  }
  HangUp(link, job, report, kCallHungUp, kCallHangUpFailed);
}

// ---- CDialThread

CDialThread::~CDialThread() {
  if (!m_thread.joinable()) return;
  if (m_signals) m_signals->HangUp();
  m_thread.join();
}

bool CDialThread::Start(DialJob job, std::shared_ptr<ICallReport> report) {
  if (m_thread.joinable()) return false;
  auto ended = std::make_shared<Ended>();
  std::shared_ptr<CallSignals> signals = job.control;
  try {
    m_thread = std::thread([job = std::move(job), report = std::move(report), ended] {
      DialWorker(job, *report);
      std::lock_guard<std::mutex> lk(ended->mu);
      ended->ended = true;
      ended->cv.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  m_ended = std::move(ended);
  m_signals = std::move(signals);
  return true;
}

bool CDialThread::WaitEnded(uint32_t ms) {
  if (!m_thread.joinable()) return true;
  {
    std::unique_lock<std::mutex> lk(m_ended->mu);
    if (!m_ended->cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return m_ended->ended; }))
      return false;
  }
  m_thread.join();
  return true;
}

void CDialThread::Join() {
  if (m_thread.joinable()) m_thread.join();
}
