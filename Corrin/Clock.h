#pragma once
// Time source for the channel's deadlines. Tests inject a fake so that
// time-outs take no real time.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class IClock {
 public:
  virtual ~IClock() = default;
  virtual uint64_t NowMs() = 0;
  // Waits on cv (lk held) until pred() holds or ms have passed; returns pred().
  virtual bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk,
                      uint64_t ms, const std::function<bool()>& pred) = 0;
  // Plain pause with no event to cut it short.
  virtual void SleepMs(uint64_t ms) = 0;
};

class SteadyClock final : public IClock {
 public:
  uint64_t NowMs() override;
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
              const std::function<bool()>& pred) override;
  void SleepMs(uint64_t ms) override;
  static SteadyClock& Instance();
};
