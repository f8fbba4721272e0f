#include "ReceiveThread.h"

#include "GlobalLock.h"

void RxPause::Lower() {
  int v = m_count.load();
  while (v > 0 && !m_count.compare_exchange_weak(v, v - 1)) {
  }
}

RxPauseStretch::RxPauseStretch(RxPause& pause) : m_pause(pause) {
  g_serialLock.lock();
  m_pause.Raise();
}

RxPauseStretch::~RxPauseStretch() {
  m_pause.Lower();
  g_serialLock.unlock();
}

namespace {

constexpr std::string_view kUsernameWord = "Username:";
constexpr std::string_view kPasswordWord = "Password:";

bool PromptBlank(char c) { return c == ' ' || c == '\t'; }
bool PromptLineEnd(char c) { return c == '\r' || c == '\n'; }

// The prompt a line shows: its text ends with the word, blanks after it
// left out ("Password:", "Password: ", "Old Password:\t").
int PromptOfLine(std::string_view line) {
  while (!line.empty() && PromptBlank(line.back())) line.remove_suffix(1);
  if (line.ends_with(kUsernameWord)) return 1;
  if (line.ends_with(kPasswordWord)) return 2;
  return 0;
}

// Appends c to the end of a line kept short: a run of blanks is kept as
// one, and only what can still end with a prompt word stays.
void KeepLineEnd(std::string& line, char c) {
  if (PromptBlank(c) && !line.empty() && PromptBlank(line.back())) return;
  line.push_back(c);
  constexpr size_t kKeep = kUsernameWord.size() + 1;
  if (line.size() > kKeep) line.erase(0, line.size() - kKeep);
}

// Looks at each line that ends in bytes, once, at its line end (CR LF, a
// CR alone or an LF alone: the CR and the LF of one line end make no
// second prompt); line holds the end of the line not yet ended.
PromptState ScanPromptLines(std::string& line, std::string_view bytes) {
  PromptState p;
  for (char c : bytes) {
    if (!PromptLineEnd(c)) {
      KeepLineEnd(line, c);
      continue;
    }
    const int kind = PromptOfLine(line);
    p.username = p.username || kind == 1;
    p.password = p.password || kind == 2;
    line.clear();
  }
  return p;
}

}  // namespace

PromptState DetectPrompts(std::string_view bytes) {
  std::string line;
  PromptState p = ScanPromptLines(line, bytes);
  if (p.username) p.password = false;
  return p;
}

void LoginPromptWatch::Feed(std::string_view bytes) {
  PromptState p = ScanPromptLines(m_line, bytes);
  // A prompt whose line end has not come (yet, or ever: some modules wait
  // right after "Password: ") is shown already and may be answered now.
  // Its line end, when it comes, must not make it a new prompt: the reply
  // may have been sent by then.
  if (const int kind = PromptOfLine(m_line)) {
    p.username = p.username || kind == 1;
    p.password = p.password || kind == 2;
    m_line.clear();
  }
  if (p.username)
    m_pending.store(kUsername);
  else if (p.password)
    m_pending.store(kPassword);
}

PromptState LoginPromptWatch::Take() { return State(m_pending.exchange(kNone)); }

PromptState LoginPromptWatch::Pending() const { return State(m_pending.load()); }

void LoginPromptWatch::Reset() {
  m_line.clear();
  m_pending.store(kNone);
}

CThreadEx1::CThreadEx1(ReceiveFlags& flags, IClock* clock)
    : m_flags(flags), m_clock(clock ? clock : &SteadyClock::Instance()) {
  m_thread = std::thread([this] { ThreadMain(); });
}

CThreadEx1::~CThreadEx1() {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    m_quit = true;
  }
  Stop();
  m_cv.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CThreadEx1::Post(ReceiveStartBlock block) {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    m_queue.push_back(std::move(block));
  }
  m_cv.notify_all();
}

void CThreadEx1::Stop() {
  ILineCycle* lineCycle = nullptr;
  {
    std::lock_guard<std::mutex> lk(m_mu);
    m_flags.stop.store(true);
    m_leave.store(true);
    m_queue.clear();
    lineCycle = m_runningLineCycle;
  }
  if (lineCycle) lineCycle->AbortLineWait();
  m_cv.notify_all();
}

bool CThreadEx1::WaitLoopLeft(uint64_t ms) {
  std::unique_lock<std::mutex> lk(m_mu);
  return m_cv.wait_for(lk, std::chrono::milliseconds(ms),
                       [this] { return !m_running && m_queue.empty(); });
}

bool CThreadEx1::LoopRunning() {
  std::lock_guard<std::mutex> lk(m_mu);
  return m_running;
}

void CThreadEx1::ThreadMain() {
  for (;;) {
    ReceiveStartBlock block;
    {
      std::unique_lock<std::mutex> lk(m_mu);
      m_cv.wait(lk, [this] { return m_quit || !m_queue.empty(); });
      if (m_quit) return;
      block = std::move(m_queue.front());
      m_queue.pop_front();
      // Taken under the same lock as Stop, so a stop that comes after this
      // start is never lost.
      m_leave.store(false);
      m_running = true;
      m_runningLineCycle = block.lineCycle;
    }
    m_loopsRun.fetch_add(1);
    RunLoop(block);
    block = {};  // the channel is released before the loop is reported left
    {
      std::lock_guard<std::mutex> lk(m_mu);
      m_running = false;
      m_runningLineCycle = nullptr;
    }
    m_cv.notify_all();
  }
}

void CThreadEx1::RunLoop(const ReceiveStartBlock& block) {
  m_prompts.Reset();  // a prompt of an earlier connection is not this one's
  for (;;) {
    if (MustLeave()) return;
    bool read = false;
    if (!m_flags.pause.IsRaised() && !Poll(block, read)) return;
    // A stream would have the lock taken again at once, as often as the
    // device commits a read: the others could wait for it for as long as
    // the stream lasts. The bytes wait in the ring meanwhile.
    if (read) m_clock->SleepMs(kStreamGapMs);
    if (MustLeave()) return;  // a stop that came during the poll
    WaitForBytes(block);
  }
}

void CThreadEx1::WaitForBytes(const ReceiveStartBlock& block) {
  IAtLink* link = block.channel.get();
  // While paused, the bytes are the answers of the window that paused the
  // loop: they must not wake it over and over, so it only sleeps. Bytes
  // that came during the poll end the wait at once; a stop or pause raised
  // meanwhile is seen when the wait ends, within kPollMs.
  const bool paused = m_flags.pause.IsRaised();
  // A port that went during the gap after a read is told at once, not a
  // wait later.
  if (!paused && link && link->PortLost(nullptr)) return;
  if (paused || !link || !link->WaitRx(static_cast<uint32_t>(kPollMs))) m_clock->SleepMs(kPollMs);
}

bool CThreadEx1::Poll(const ReceiveStartBlock& block, bool& read) {
  m_pollAttempts.fetch_add(1);
  std::lock_guard<std::recursive_mutex> lk(g_serialLock);
  // Either flag may have been raised while this thread waited for the lock.
  if (MustLeave()) return false;
  if (m_flags.pause.IsRaised()) return true;
  IAtLink* link = block.channel.get();
  if (!link) return true;
  if (m_flags.dtrLowHighAfterReboot.load() && block.lineCycle && block.lineCycle->CtsDropSeen()) {
    block.lineCycle->WaitModemLineCycle(*link);
    // The wait can be long; a stop that came meanwhile is not made to wait
    // for another pass.
    if (MustLeave()) return false;
  }
  // Asked before the read: whatever the port gave before it went is in the
  // channel by the time it says it went, so this read shows it all.
  const bool lost = link->PortLost(nullptr);
  int n = link->RxAvailable();
  if (n > 0) {
    std::string bytes;
    link->Read(bytes, n);
    read = !bytes.empty();
    if (!bytes.empty() && block.terminal) {
      m_prompts.Feed(bytes);
      block.terminal->ShowReceivedData(bytes);
    }
  }
  // A port that went away is told once, after the last bytes it gave; then
  // the loop leaves, as nothing more can come: Disconnect finds it gone
  // instead of waiting out its next pass on the user-interface thread.
  if (lost) {
    if (block.portLoss) block.portLoss->PortLost();
    return false;
  }
  return true;
}
