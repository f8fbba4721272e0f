#pragma once
// The wait that follows a restarting module's CTS through one low-then-high
// cycle and then pulses DTR, so the module sees the host come back too.
// The terminal owns one; the receive loop runs it under g_serialLock.

#include <atomic>
#include <cstdint>
#include <functional>

#include "AtLink.h"
#include "Clock.h"

class ModemLineCycleWait {
 public:
  static constexpr int kMaxPolls = 1200;
  static constexpr uint64_t kPollMs = 100;

  enum class Result { NotRun, Aborted, Pulsed, NoFall, NoRise };

  explicit ModemLineCycleWait(IClock* clock = nullptr);

  // settingOn: "DTRLowHighAfterReboot". link null or closed: nothing happens.
  Result Wait(bool settingOn, IAtLink* link);

  // Connect, Disconnect and shut-down raise it; the wait ends within one
  // poll and consumes it.
  void RaiseAbort() { m_abort.store(true); }
  void ClearAbort() { m_abort.store(false); }
  bool AbortRaised() const { return m_abort.load(); }

 private:
  bool TakeAbort() { return m_abort.exchange(false); }

  IClock* m_clock;
  std::atomic<bool> m_abort{false};
};

#include "ReceiveThread.h"

// The terminal's line-cycle state as the receive loop sees it: the CTS-drop
// flag set by the lamp update, and the wait with its abort flag. The flag is
// ctsDropSeen, or what ctsDropSource answers when one is given (it is called
// on the receive thread).
class TerminalLineCycle final : public ILineCycle {
 public:
  TerminalLineCycle(const std::atomic<bool>& settingOn, IClock* clock = nullptr,
                    std::function<bool()> ctsDropSource = {})
      : m_settingOn(settingOn), m_ctsDropSource(std::move(ctsDropSource)), wait(clock) {}

  bool CtsDropSeen() override { return m_ctsDropSource ? m_ctsDropSource() : ctsDropSeen.load(); }
  void WaitModemLineCycle(IAtLink& link) override { wait.Wait(m_settingOn.load(), &link); }
  void AbortLineWait() override { wait.RaiseAbort(); }

 private:
  const std::atomic<bool>& m_settingOn;
  std::function<bool()> m_ctsDropSource;

 public:
  std::atomic<bool> ctsDropSeen{false};
  ModemLineCycleWait wait;
};
