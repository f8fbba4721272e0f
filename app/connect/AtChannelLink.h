#pragma once
// IAtLink over a real channel. Holds a shared copy of the channel so that it
// cannot be freed under a user; sleeps through the injected clock.

#include <memory>

#include "AtChannel.h"
#include "AtLink.h"
#include "Clock.h"

class AtChannelLink final : public IAtLink {
 public:
  explicit AtChannelLink(std::shared_ptr<CAtChannel> channel, IClock* clock = nullptr);

  bool IsOpen() override;
  int Write(std::string_view bytes) override;
  int WaitFor(std::string_view text, uint32_t ms) override;
  int WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                    bool* secondMatched) override;
  int FindInRx(std::string_view text) override;
  int RxAvailable() override;
  bool WaitRx(uint32_t ms) override;
  int Read(std::string& out, int max) override;
  bool RxFlush() override;
  bool TxFlush() override;
  bool WaitTxSent(uint32_t ms) override;
  bool SetRts(bool on) override;
  bool SetDtr(bool on) override;
  bool GetCts(int* state) override;
  void SleepMs(uint32_t ms) override;
  uint64_t NowMs() override;
  bool PortLost(std::string* reason) override;

  const std::shared_ptr<CAtChannel>& Channel() const { return m_channel; }

 private:
  std::shared_ptr<CAtChannel> m_channel;
  IClock* m_clock;
};

// Asked before every write through a link, on the writing thread; false
// refuses the write (-1). The program's one asks the window system for what
// it queued while the user-interface thread talks to the module, so that a
// close made during an action of several exchanges ends it at the next one
// with nothing more sent. None is installed by default; null removes it.
using ExchangeGate = bool (*)();
void SetExchangeGate(ExchangeGate gate);

// Builds the channel for a record and a link over it. The link is returned
// also when the channel did not open (IsOpen false); deviceError then holds
// the channel's last device error.
std::shared_ptr<AtChannelLink> OpenAtChannel(const CChnlConfig& cfg, std::string& deviceError,
                                             IClock* clock = nullptr);
