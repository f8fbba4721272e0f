#pragma once
// A clock for code running on another thread: every SleepMs blocks until the
// test grants it, so the test moves the thread pass by pass. Bounded: a wait
// gives up after a few real seconds so a fault fails the test, not the run.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Clock.h"

class StepClock final : public IClock {
 public:
  uint64_t NowMs() override {
    std::lock_guard<std::mutex> lk(m_mu);
    return m_now;
  }
  bool WaitOn(std::condition_variable&, std::unique_lock<std::mutex>&, uint64_t ms,
              const std::function<bool()>& pred) override {
    SleepMs(ms);
    return pred();
  }
  void SleepMs(uint64_t ms) override {
    std::unique_lock<std::mutex> lk(m_mu);
    int mine = ++m_entered;
    m_cv.notify_all();
    m_cv.wait_for(lk, kBound, [&] { return m_freeRun || m_granted >= mine; });
    m_now += ms;
  }

  // Waits until n sleeps have begun (the sleeper is then inside the nth).
  bool WaitSleeping(int n) {
    std::unique_lock<std::mutex> lk(m_mu);
    return m_cv.wait_for(lk, kBound, [&] { return m_entered >= n; });
  }
  void Grant(int k = 1) {
    std::lock_guard<std::mutex> lk(m_mu);
    m_granted += k;
    m_cv.notify_all();
  }
  void FreeRun() {
    std::lock_guard<std::mutex> lk(m_mu);
    m_freeRun = true;
    m_cv.notify_all();
  }
  int Entered() {
    std::lock_guard<std::mutex> lk(m_mu);
    return m_entered;
  }

 private:
  static constexpr std::chrono::seconds kBound{10};
  std::mutex m_mu;
  std::condition_variable m_cv;
  int m_entered = 0;
  int m_granted = 0;
  bool m_freeRun = false;
  uint64_t m_now = 0;
};
