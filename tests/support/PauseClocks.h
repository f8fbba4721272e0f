#pragma once
// Clocks for windows that talk to the simulated module: its answers take real
// time, so the waits for them are real; the windows' own pauses between the
// steps of an exchange pass at once.

#include <atomic>

#include "Clock.h"

// The pauses pass at once and count as time gone by.
class InstantPauses final : public IClock {
 public:
  uint64_t NowMs() override { return SteadyClock::Instance().NowMs() + m_skipped; }
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
              const std::function<bool()>& pred) override {
    return SteadyClock::Instance().WaitOn(cv, lk, ms, pred);
  }
  void SleepMs(uint64_t ms) override { m_skipped += ms; }

 private:
  std::atomic<uint64_t> m_skipped{0};
};

// The pauses pass at once; the clock shows real time only.
class NoPauseClock final : public IClock {
 public:
  uint64_t NowMs() override { return SteadyClock::Instance().NowMs(); }
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
              const std::function<bool()>& pred) override {
    return SteadyClock::Instance().WaitOn(cv, lk, ms, pred);
  }
  void SleepMs(uint64_t) override {}
};

// Time runs `factor` times faster than real time: a channel on it waits out
// an 8 s time-out in 8 s / factor. For exchanges whose time-outs are the
// point of the test; the module's own answers still take real time.
class FastClock final : public IClock {
 public:
  explicit FastClock(uint64_t factor) : m_factor(factor) {}
  uint64_t NowMs() override { return SteadyClock::Instance().NowMs() * m_factor; }
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
              const std::function<bool()>& pred) override {
    return SteadyClock::Instance().WaitOn(cv, lk, (ms + m_factor - 1) / m_factor, pred);
  }
  void SleepMs(uint64_t ms) override { SteadyClock::Instance().SleepMs((ms + m_factor - 1) / m_factor); }

 private:
  uint64_t m_factor;
};
