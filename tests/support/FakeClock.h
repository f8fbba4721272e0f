#pragma once
// A clock whose time moves only when someone waits on it. Actions scheduled
// at a time run (with the waiter's lock released) when a wait reaches it.

#include <functional>
#include <map>
#include <mutex>

#include "Clock.h"

class FakeClock final : public IClock {
 public:
  explicit FakeClock(uint64_t start = 1000) : m_now(start) {}

  uint64_t NowMs() override;
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
              const std::function<bool()>& pred) override;
  void SleepMs(uint64_t ms) override;

  // Runs fn when fake time reaches now + delay.
  void After(uint64_t delayMs, std::function<void()> fn);
  void Advance(uint64_t ms);
  // How many waits actually had to pass time (a spin shows as many).
  int Sleeps() const { return m_sleeps; }

 private:
  // Moves time toward target, running due actions; stops early when pred holds.
  bool RunUntil(uint64_t target, std::unique_lock<std::mutex>* lk,
                const std::function<bool()>* pred);

  std::mutex m_mu;
  uint64_t m_now;
  std::multimap<uint64_t, std::function<void()>> m_actions;
  int m_sleeps = 0;
};
