#pragma once
// The receive thread: while a connection is open it reads the channel under
// g_serialLock as soon as bytes arrive (it waits on the channel's receive
// event, at most 200 ms between polls), notes login prompts and hands what
// arrived to the terminal's received-data routine. The thread lives as long as its
// owner and idles between connections; each connection starts one loop with
// a start block.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "AtLink.h"
#include "Clock.h"

// The receive-pause flag. Several windows may hold the loop off the channel
// at once, so it counts: the loop polls only when every raise was lowered.
class RxPause {
 public:
  void Raise() { m_count.fetch_add(1); }
  // Never goes below zero: a stray lower cannot cancel a later raise.
  void Lower();
  void Clear() { m_count.store(0); }
  bool IsRaised() const { return m_count.load() > 0; }
  int Count() const { return m_count.load(); }

 private:
  std::atomic<int> m_count{0};
};

// Takes g_serialLock, then raises the pause; lowers it, then releases.
class RxPauseStretch {
 public:
  explicit RxPauseStretch(RxPause& pause);
  ~RxPauseStretch();
  RxPauseStretch(const RxPauseStretch&) = delete;
  RxPauseStretch& operator=(const RxPauseStretch&) = delete;

 private:
  RxPause& m_pause;
};

// Main-dialog flags the loop reads on every pass.
struct ReceiveFlags {
  std::atomic<bool> stop{false};
  RxPause pause;
  std::atomic<bool> dtrLowHighAfterReboot{false};
};

// The terminal's side of the modem-line cycle wait.
class ILineCycle {
 public:
  virtual ~ILineCycle() = default;
  virtual bool CtsDropSeen() = 0;
  // Runs under g_serialLock on the receive thread; ends soon after Abort.
  virtual void WaitModemLineCycle(IAtLink& link) = 0;
  virtual void AbortLineWait() = 0;
};

// Told by the receive loop that the channel's port is gone. Called on the
// receive thread, holding g_serialLock: it must hand over and never wait
// for the user-interface thread.
class IPortLossSink {
 public:
  virtual ~IPortLossSink() = default;
  virtual void PortLost() = 0;
};

// What a loop needs; copied by value into the start queue.
struct ReceiveStartBlock {
  IEchoSink* terminal = nullptr;      // the terminal's received-data routine; null: none
  std::shared_ptr<IAtLink> channel;   // held by the loop until it leaves
  ILineCycle* lineCycle = nullptr;    // null: no modem-line wait
  IPortLossSink* portLoss = nullptr;  // told once per loop; null: nobody
};

struct PromptState {
  bool username = false;
  bool password = false;
};
// Prompt flags after a read: a line "Username:" or "Password:", blanks
// allowed before its line end (CR LF, CR or LF); "Username:" wins.
PromptState DetectPrompts(std::string_view bytes);

// The module's login prompt as the terminal must know it. A prompt line is
// found also when reads split it ("Pass" then "word:\r\n") and when the
// text so far ends with the prompt before its line end, and it stays
// pending until the terminal sends its reply, also while other lines (RING,
// +CREG: 1, ...) come in between: the reply to "Password:" is masked only
// while its prompt is pending. A later prompt replaces an earlier one; in
// one read "Username:" wins.
class LoginPromptWatch {
 public:
  // The receive thread, with each read.
  void Feed(std::string_view bytes);
  // Any thread: the pending prompt, which the command about to be sent
  // answers (so it is no longer pending).
  PromptState Take();
  PromptState Pending() const;
  // A new loop: nothing pending, nothing carried.
  void Reset();

 private:
  enum : int { kNone = 0, kUsername = 1, kPassword = 2 };
  static PromptState State(int v) { return {v == kUsername, v == kPassword}; }
  std::string m_line;  // the end of the line not yet ended; receive thread only
  std::atomic<int> m_pending{kNone};
};

// Where Connect posts the start of a receive loop.
class IReceiveStarter {
 public:
  virtual ~IReceiveStarter() = default;
  virtual void Post(ReceiveStartBlock block) = 0;
};

class CThreadEx1 final : public IReceiveStarter {
 public:
  // The longest wait between two polls; also the pause's sleep.
  static constexpr uint64_t kPollMs = 200;
  // A poll that read bytes is followed by this long without the lock, so
  // that while a stream lasts a thread waiting for g_serialLock (a window's
  // exchange) gets it between two polls.
  static constexpr uint64_t kStreamGapMs = 5;

  // Starts the thread at once; it idles until the first start block.
  explicit CThreadEx1(ReceiveFlags& flags, IClock* clock = nullptr);
  // Stops any loop, ends the thread and joins it.
  ~CThreadEx1();
  CThreadEx1(const CThreadEx1&) = delete;
  CThreadEx1& operator=(const CThreadEx1&) = delete;

  // Queues a loop start (the start message). A block posted while a loop
  // runs is taken after that loop has left.
  void Post(ReceiveStartBlock block) override;
  // Ends the running loop and drops queued starts: sets the stop flag and
  // aborts a modem-line wait. The loop leaves at its next pass.
  void Stop();
  // Waits (real time) up to ms for the loop to have left; true when no loop
  // runs and none is queued.
  bool WaitLoopLeft(uint64_t ms);
  bool LoopRunning();

  // The login prompt pending; the terminal's command execution takes it
  // when it sends the reply.
  bool UsernamePrompt() const { return m_prompts.Pending().username; }
  bool PasswordPrompt() const { return m_prompts.Pending().password; }
  PromptState TakeLoginPrompt() { return m_prompts.Take(); }
  // Loops run so far, and polls that went for the lock (tests and
  // diagnostics).
  int LoopsRun() const { return m_loopsRun.load(); }
  int PollAttempts() const { return m_pollAttempts.load(); }

 private:
  void ThreadMain();
  void RunLoop(const ReceiveStartBlock& block);
  // One poll under the lock; false when the loop must leave (stopped, or
  // its port is gone). read: whether bytes were read.
  bool Poll(const ReceiveStartBlock& block, bool& read);
  // Between polls, without the lock: until bytes arrive, at most kPollMs.
  void WaitForBytes(const ReceiveStartBlock& block);
  bool MustLeave() const { return m_flags.stop.load() || m_leave.load(); }

  ReceiveFlags& m_flags;
  IClock* m_clock;
  LoginPromptWatch m_prompts;
  std::atomic<int> m_loopsRun{0};
  std::atomic<int> m_pollAttempts{0};

  std::mutex m_mu;
  std::condition_variable m_cv;      // queue and loop-left changes
  std::deque<ReceiveStartBlock> m_queue;
  bool m_quit = false;
  bool m_running = false;
  ILineCycle* m_runningLineCycle = nullptr;
  std::atomic<bool> m_leave{false};  // this loop only; reset when the next starts

  std::thread m_thread;  // last: starts after the members above exist
};
