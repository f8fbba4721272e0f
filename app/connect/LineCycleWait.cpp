#include "LineCycleWait.h"

ModemLineCycleWait::ModemLineCycleWait(IClock* clock)
    : m_clock(clock ? clock : &SteadyClock::Instance()) {}

ModemLineCycleWait::Result ModemLineCycleWait::Wait(bool settingOn, IAtLink* link) {
  if (!settingOn || !link || !link->IsOpen()) return Result::NotRun;
  // A failed read counts as no change.
  auto waitFor = [&](int level) -> int {  // 1 reached, 0 phase ran out, -1 aborted
    for (int i = 0; i < kMaxPolls; ++i) {
      if (TakeAbort()) return -1;
      int cts = -1;
      if (!link->GetCts(&cts) && cts == level) return 1;
      m_clock->SleepMs(kPollMs);
    }
    return 0;
  };
  int r = waitFor(0);
  if (r < 0) return Result::Aborted;
  if (r == 0) return Result::NoFall;
  r = waitFor(1);
  if (r < 0) return Result::Aborted;
  if (r == 0) return Result::NoRise;
  link->SetDtr(false);
  link->SetDtr(true);
  return Result::Pulsed;
}
