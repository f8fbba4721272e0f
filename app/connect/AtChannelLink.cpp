/*
 * Forwards the link calls to one shared CAtChannel and supplies the answer when that pointer is
 * null: -1 for counts and offsets, true, meaning failure, for the flush and modem-line calls.
 * Writes first pass a gate shared by the links of the process. Pauses and time come from the
 * clock, not from the channel.
 */
#include "AtChannelLink.h"

#include <atomic>

namespace {
// Atomic so that the gate can be replaced while another thread is in Write.
std::atomic<ExchangeGate> g_gate{nullptr};
}  // namespace

void SetExchangeGate(ExchangeGate gate) { g_gate.store(gate); }

AtChannelLink::AtChannelLink(std::shared_ptr<CAtChannel> channel, IClock* clock)
    : m_channel(std::move(channel)), m_clock(clock ? clock : &SteadyClock::Instance()) {}

bool AtChannelLink::IsOpen() { return m_channel && m_channel->IsOpen(); }

int AtChannelLink::Write(std::string_view bytes) {
  // Loaded once into a local, so a gate removed between the test and the call cannot become a call
  // through null.
  if (const ExchangeGate gate = g_gate.load(); gate && !gate()) return -1;
  return m_channel ? m_channel->Write(bytes, false) : -1;
}

int AtChannelLink::WaitFor(std::string_view text, uint32_t ms) {
  return m_channel ? m_channel->WaitFor(text, ms) : -1;
}

int AtChannelLink::WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                                 bool* secondMatched) {
  return m_channel ? m_channel->WaitForEither(first, second, ms, secondMatched) : -1;
}

int AtChannelLink::FindInRx(std::string_view text) {
  return m_channel ? m_channel->FindInRx(text, true) : -1;
}

int AtChannelLink::RxAvailable() { return m_channel ? m_channel->RxAvailable() : -1; }

bool AtChannelLink::WaitRx(uint32_t ms) {
  // A channel that cannot be used answers every wait at once: a caller's
  // loop would spin on it.
  if (!m_channel || m_channel->RxAvailable() < 0) return false;
  // The result is dropped: true says that the link can wait, not that bytes came.
  m_channel->WaitRx(ms);
  return true;
}

int AtChannelLink::Read(std::string& out, int max) {
  out.clear();
  return m_channel ? m_channel->Read(out, max, true) : -1;
}

bool AtChannelLink::RxFlush() { return m_channel ? m_channel->RxFlush() : true; }
bool AtChannelLink::TxFlush() { return m_channel ? m_channel->TxFlush() : true; }
// True means success here, the reverse of the flush calls above.
bool AtChannelLink::WaitTxSent(uint32_t ms) { return m_channel && m_channel->WaitTxSent(ms) == 0; }
bool AtChannelLink::SetRts(bool on) { return m_channel ? m_channel->SetRts(on) : true; }
bool AtChannelLink::SetDtr(bool on) { return m_channel ? m_channel->SetDtr(on) : true; }
bool AtChannelLink::GetCts(int* state) { return m_channel ? m_channel->GetCts(state) : true; }
void AtChannelLink::SleepMs(uint32_t ms) { m_clock->SleepMs(ms); }
uint64_t AtChannelLink::NowMs() { return m_clock->NowMs(); }
bool AtChannelLink::PortLost(std::string* reason) {
  return m_channel && m_channel->PortLost(reason);
}

std::shared_ptr<AtChannelLink> OpenAtChannel(const CChnlConfig& cfg, std::string& deviceError,
                                             IClock* clock) {
  auto channel = std::make_shared<CAtChannel>(cfg, clock);
  // Must be read before the next line moves the channel away.
  deviceError = channel->IsOpen() ? std::string() : channel->GetLastDeviceError();
  return std::make_shared<AtChannelLink>(std::move(channel), clock);
}
