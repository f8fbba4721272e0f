#pragma once
// A clock for code running on another thread: every SleepMs blocks until the
// test grants it, so the test moves the thread pass by pass. A wait on an
// event (WaitOn) ends at once when its event comes, as on a real clock, and
// otherwise times out only when the test grants it. Bounded: a wait gives up
// after a few real seconds so a fault fails the test, not the run.

#include <algorithm>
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
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
              const std::function<bool()>& pred) override {
    int mine;
    {
      std::lock_guard<std::mutex> g(m_mu);
      mine = ++m_entered;
      m_waitCv = &cv;
      m_waitMu = lk.mutex();
      m_cv.notify_all();
    }
    const auto bound = std::chrono::steady_clock::now() + kBound;
    bool timedOut = false;
    while (!pred()) {
      {
        std::lock_guard<std::mutex> g(m_mu);
        if (m_freeRun || m_granted >= mine) {
          timedOut = true;
          break;
        }
      }
      if (cv.wait_until(lk, bound) == std::cv_status::timeout) break;
    }
    std::lock_guard<std::mutex> g(m_mu);
    m_waitCv = nullptr;
    m_waitMu = nullptr;
    if (timedOut)
      m_now += ms;
    else
      m_granted = std::max(m_granted, mine);  // ended by its event: no grant owed
    m_cv.notify_all();
    return pred();
  }
  void SleepMs(uint64_t ms) override {
    std::unique_lock<std::mutex> lk(m_mu);
    int mine = ++m_entered;
    m_cv.notify_all();
    m_cv.wait_for(lk, kBound, [&] { return m_freeRun || m_granted >= mine; });
    m_now += ms;
  }

  // Waits until n sleeps or waits have begun (the sleeper is then inside the
  // nth, or has left it for its event).
  bool WaitSleeping(int n) {
    std::unique_lock<std::mutex> lk(m_mu);
    return m_cv.wait_for(lk, kBound, [&] { return m_entered >= n; });
  }
  void Grant(int k = 1) {
    std::condition_variable* waitCv;
    std::mutex* waitMu;
    {
      std::lock_guard<std::mutex> lk(m_mu);
      m_granted += k;
      m_cv.notify_all();
      waitCv = m_waitCv;
      waitMu = m_waitMu;
    }
    WakeWaiter(waitCv, waitMu);
  }
  void FreeRun() {
    std::condition_variable* waitCv;
    std::mutex* waitMu;
    {
      std::lock_guard<std::mutex> lk(m_mu);
      m_freeRun = true;
      m_cv.notify_all();
      waitCv = m_waitCv;
      waitMu = m_waitMu;
    }
    WakeWaiter(waitCv, waitMu);
  }
  int Entered() {
    std::lock_guard<std::mutex> lk(m_mu);
    return m_entered;
  }

 private:
  // Taking the waiter's lock first means it is inside its wait (or has not
  // yet looked at the grant), so the notice cannot fall between the two.
  // The event's owner (a channel) outlives the waits in every test.
  static void WakeWaiter(std::condition_variable* cv, std::mutex* mu) {
    if (!cv || !mu) return;
    { std::lock_guard<std::mutex> w(*mu); }
    cv->notify_all();
  }

  static constexpr std::chrono::seconds kBound{10};
  std::mutex m_mu;
  std::condition_variable m_cv;
  int m_entered = 0;
  int m_granted = 0;
  bool m_freeRun = false;
  uint64_t m_now = 0;
  std::condition_variable* m_waitCv = nullptr;
  std::mutex* m_waitMu = nullptr;
};
