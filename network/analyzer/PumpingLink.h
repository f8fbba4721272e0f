#pragma once
// The analyzer's exchanges run on the user-interface thread, which they
// block, as the page actions do, until the module has answered: up to
// minutes for an operator scan. So that the windows keep painting meanwhile,
// the waits and pauses here are cut into short slices between which the
// thread handles its pending events; the user's clicks and keys meanwhile
// are dropped (UserInputHold), and a close request from the window system
// is handled at once.

#include <functional>
#include <memory>

#include "AtLink.h"
#include "Clock.h"

// IAtLink over another link whose waits are sliced. ended is asked between
// the slices (the program is closing): once it holds, the link is as a
// closed channel, so an action ends at once: every wait fails (-1), nothing
// more is written, pauses are skipped (also on a channel that went away).
class CPumpingLink final : public IAtLink {
 public:
  explicit CPumpingLink(std::shared_ptr<IAtLink> inner, std::function<bool()> ended = {})
      : m_inner(std::move(inner)), m_ended(std::move(ended)) {}

  bool IsOpen() override { return !Ended() && m_inner->IsOpen(); }
  int Write(std::string_view bytes) override { return Ended() ? -1 : m_inner->Write(bytes); }
  int WaitFor(std::string_view text, uint32_t ms) override;
  int WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                    bool* secondMatched) override;
  int FindInRx(std::string_view text) override { return m_inner->FindInRx(text); }
  int RxAvailable() override { return m_inner->RxAvailable(); }
  int Read(std::string& out, int max) override { return m_inner->Read(out, max); }
  bool RxFlush() override { return m_inner->RxFlush(); }
  bool TxFlush() override { return m_inner->TxFlush(); }
  bool SetRts(bool on) override { return m_inner->SetRts(on); }
  bool SetDtr(bool on) override { return m_inner->SetDtr(on); }
  bool GetCts(int* state) override { return m_inner->GetCts(state); }
  // Nothing to wait for on a channel that is gone.
  void SleepMs(uint32_t ms) override {
    if (!Ended() && m_inner->IsOpen()) m_inner->SleepMs(ms);
  }
  uint64_t NowMs() override { return m_inner->NowMs(); }
  bool PortLost(std::string* reason) override { return m_inner->PortLost(reason); }

 private:
  bool Ended() const { return m_ended && m_ended(); }

  std::shared_ptr<IAtLink> m_inner;
  std::function<bool()> m_ended;
};

// The real clock, whose pauses are sliced the same way. A pause ends early
// once ended holds (the program is closing, the channel is gone).
class CPumpingClock final : public IClock {
 public:
  explicit CPumpingClock(std::function<bool()> ended = {}) : m_ended(std::move(ended)) {}
  uint64_t NowMs() override;
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
              const std::function<bool()>& pred) override;
  void SleepMs(uint64_t ms) override;

 private:
  std::function<bool()> m_ended;
};

// Handles the pending events of the user-interface thread, the user's input
// dropped.
void PumpUiEvents();
