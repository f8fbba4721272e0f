#include "Clock.h"

#include <thread>

uint64_t SteadyClock::NowMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool SteadyClock::WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk,
                         uint64_t ms, const std::function<bool()>& pred) {
  return cv.wait_for(lk, std::chrono::milliseconds(ms), pred);
}

void SteadyClock::SleepMs(uint64_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SteadyClock& SteadyClock::Instance() {
  static SteadyClock clock;
  return clock;
}
