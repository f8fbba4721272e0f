#include "PumpingLink.h"

#include <algorithm>
#include <chrono>

#include "InputHold.h"

namespace {

constexpr uint32_t kSliceMs = 40;

uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Waits in slices of real time; first's result ends it when it is a match
// (0 or more) or a failure other than a time-out. An end asked for during
// the events between the slices is a failure.
template <class Wait>
int Sliced(uint32_t ms, const std::function<bool()>& ended, Wait wait) {
  const uint64_t end = SteadyMs() + ms;
  for (;;) {
    if (ended && ended()) return -1;
    const uint64_t now = SteadyMs();
    const uint32_t slice = static_cast<uint32_t>(std::min<uint64_t>(kSliceMs, end > now ? end - now : 0));
    const int r = wait(slice);
    if (r != -2 || SteadyMs() >= end) return r;
    PumpUiEvents();
  }
}

}  // namespace

void PumpUiEvents() { PumpEventsDroppingInput(); }

int CPumpingLink::WaitFor(std::string_view text, uint32_t ms) {
  return Sliced(ms, m_ended, [&](uint32_t slice) { return m_inner->WaitFor(text, slice); });
}

int CPumpingLink::WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                                bool* secondMatched) {
  return Sliced(ms, m_ended,
                [&](uint32_t slice) { return m_inner->WaitForEither(first, second, slice, secondMatched); });
}

uint64_t CPumpingClock::NowMs() { return SteadyClock::Instance().NowMs(); }

bool CPumpingClock::WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
                           const std::function<bool()>& pred) {
  return SteadyClock::Instance().WaitOn(cv, lk, ms, pred);
}

void CPumpingClock::SleepMs(uint64_t ms) {
  const uint64_t end = SteadyMs() + ms;
  for (uint64_t now = SteadyMs(); now < end; now = SteadyMs()) {
    if (m_ended && m_ended()) return;
    SteadyClock::Instance().SleepMs(std::min<uint64_t>(kSliceMs, end - now));
    PumpUiEvents();
  }
}
