#pragma once
// The analyzer's refresh protocol: locked stretches, and one command at a
// time. A stretch holds g_serialLock and keeps the receive loop off the
// channel (ExchangeGuard), unless the caller already holds one. One command:
// drop what is unread, write it, wait for its answer, pause, read what came,
// show it in the terminal, drop the rest.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "AtLink.h"
#include "Session.h"

namespace analyzer {

// A locked stretch, or nothing when the caller holds one (lockHeld).
class Stretch {
 public:
  Stretch(ISession& session, bool lockHeld) {
    if (!lockHeld) m_guard.emplace(session);
  }

 private:
  std::optional<ExchangeGuard> m_guard;
};

struct ExchangeSpec {
  std::string_view command;  // ends in CR
  std::string_view waitText;
  uint32_t timeoutMs;
  uint32_t pauseMs;          // after the wait text came, before the read
  bool echo = true;          // show what was read in the terminal
  bool drainOnTimeout = false;  // after a time-out, read what came and drop it unseen
  std::string_view orWaitText = {};  // a second form of the answer; empty: none
};

// The bytes read after the answer came (empty when nothing was unread), or
// nullopt on a time-out. A link without a channel, or a closed one, fails
// every wait: a time-out.
std::optional<std::string> Exchange(IAtLink& link, IEchoSink* echo, const ExchangeSpec& spec);

// Everything unread, in reads as large as the channel has (never more than
// a ring's worth).
std::string ReadAll(IAtLink& link);

// After an answer began: waits for its final result ("OK" or "ERROR") as
// long as bytes keep coming (quietMs without a byte ends the wait, maxMs in
// all), then reads everything unread. complete: the final OK came.
std::string ReadToFinalResult(IAtLink& link, uint32_t quietMs, uint32_t maxMs, bool* complete);

}  // namespace analyzer
