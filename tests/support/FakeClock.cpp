#include "FakeClock.h"

uint64_t FakeClock::NowMs() {
  std::lock_guard<std::mutex> g(m_mu);
  return m_now;
}

void FakeClock::After(uint64_t delayMs, std::function<void()> fn) {
  std::lock_guard<std::mutex> g(m_mu);
  m_actions.emplace(m_now + delayMs, std::move(fn));
}

bool FakeClock::RunUntil(uint64_t target, std::unique_lock<std::mutex>* lk,
                         const std::function<bool()>* pred) {
  for (;;) {
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> g(m_mu);
      auto it = m_actions.begin();
      if (it == m_actions.end() || it->first > target) {
        m_now = std::max(m_now, target);
        break;
      }
      m_now = std::max(m_now, it->first);
      action = std::move(it->second);
      m_actions.erase(it);
    }
    if (lk) lk->unlock();
    action();
    if (lk) lk->lock();
    if (pred && (*pred)()) return true;
  }
  return pred ? (*pred)() : true;
}

bool FakeClock::WaitOn(std::condition_variable&, std::unique_lock<std::mutex>& lk, uint64_t ms,
                       const std::function<bool()>& pred) {
  if (pred()) return true;
  uint64_t target;
  {
    std::lock_guard<std::mutex> g(m_mu);
    ++m_sleeps;
    target = m_now + ms;
  }
  return RunUntil(target, &lk, &pred);
}

void FakeClock::SleepMs(uint64_t ms) { Advance(ms); }

void FakeClock::Advance(uint64_t ms) {
  uint64_t target;
  {
    std::lock_guard<std::mutex> g(m_mu);
    target = m_now + ms;
  }
  RunUntil(target, nullptr, nullptr);
}
