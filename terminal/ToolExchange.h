#pragma once
// What the terminal's tools (band query, application download and run,
// firmware check, hand-over) share for their exchanges with the module: the
// AT lock taken step by step, the wait for a command's final result, and
// the reading of an answer into the log panes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "AtLink.h"
#include "ReceiveThread.h"
#include "Session.h"

// Holds g_serialLock and the receive pause for one step of a sequence at a
// time: Take before the step, Release after it. Messages are shown only
// once it is released; the destructor releases. inputHold (the session's
// HoldUserInput) is kept for the guard's whole life: what the user clicks
// while the sequence runs is dropped. Over the session, Take first lets the
// terminal's last command get its answer, as ExchangeGuard does.
class StepGuard {
 public:
  explicit StepGuard(RxPause& pause, std::shared_ptr<void> inputHold = {})
      : m_input(std::move(inputHold)), m_pause(pause) {}
  explicit StepGuard(ISession& session)
      : m_input(session.HoldUserInput()), m_pause(session.ReceivePause()), m_session(&session) {}
  void Take() {
    if (m_held) return;
    if (m_session) m_session->AwaitTerminalCommand();
    m_held.emplace(m_pause);
  }
  void Release() { m_held.reset(); }
  bool Held() const { return m_held.has_value(); }

 private:
  std::shared_ptr<void> m_input;
  RxPause& m_pause;
  ISession* m_session = nullptr;
  std::optional<RxPauseStretch> m_held;
};

enum class Final { Ok, Error, Timeout };

// Waits up to ms for the command's final result line. An echo that holds
// "OK" or "ERROR" (a file named BOOK.bin) is not taken for one; "ERROR",
// "+CME ERROR:" and "+CMS ERROR:" end the wait at once. Numeric result
// codes when numeric is set.
Final WaitFinal(IAtLink& link, uint32_t ms, bool numeric);
// The same with another text for success (a prompt such as ">>").
Final WaitResult(IAtLink& link, std::string_view okText, uint32_t ms, bool numeric);

// The same for the command just written, within ms in all: its echo is read
// through first (ReadThroughEcho), so a result that stands before it (a late
// answer of an earlier command) ends no wait. What was read through is kept
// in echoed, for the log panes. okText empty: the final result.
Final WaitOwnFinal(IAtLink& link, std::string_view command, uint32_t ms, bool numeric,
                   std::string* echoed = nullptr, std::string_view okText = {});

// Reads what the module has sent (up to 1023 bytes, as one answer) and shows
// it in the log panes; the bytes read.
std::string ShowPending(IAtLink& link, IEchoSink* sink);

// Flushes both directions and writes the command.
void FlushAndWrite(IAtLink& link, std::string_view command);

// A name that may stand in double quotes inside an AT command and in the
// module's file system: not empty, printable ASCII, no quote, and no '>'
// (its echo must not pass for the module's ">>" prompt).
bool IsSafeModuleFileName(std::string_view name);
