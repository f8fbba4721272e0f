#pragma once
// Whether the terminal's last command still waits for its final result. The
// terminal sends without waiting for the answer, which the receive thread
// reads and shows later; a window's exchange that started meanwhile would
// read that answer as its own (a loop's "+CREG: 0,1 OK" taken for the answer
// to AT+CPIN?). So a window first waits, bounded, until the command has its
// final result or the module waits for the user.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "Clock.h"

class CCommandWatch {
 public:
  // How long after its send a command may hold a window's exchange back.
  // Most commands end within a second and SIM reads within a few; one that
  // runs longer (an operator scan, a registration, a data call's set-up)
  // would keep the window waiting far too long: the window goes ahead.
  static constexpr uint64_t kAnswerBoundMs = 5000;
  // The window handles its events between slices of the wait.
  static constexpr uint64_t kSliceMs = 20;

  explicit CCommandWatch(IClock* clock = nullptr) : m_clock(clock ? clock : &SteadyClock::Instance()) {}

  // The terminal is about to write a command (before the write, so that no
  // answer can come first). NotSent: the write failed, nothing is awaited.
  void Sent();
  void NotSent();
  // What the module sent, as the terminal receives it (any thread).
  void Feed(std::string_view bytes);

  // The last command waits for its final result: it was sent less than
  // kAnswerBoundMs ago and neither a final result nor a prompt came since.
  // numeric: the module uses numeric result codes ("0\r").
  bool Awaiting(bool numeric);

  enum class End { Settled, Bound, Closing };
  // Waits until nothing is awaited. Between slices mayGoOn is asked (it may
  // handle the window's events); false ends the wait at once (the program
  // is closing). Nothing awaited: returns at once without asking.
  End Wait(bool numeric, const std::function<bool()>& mayGoOn);

 private:
  void EndLineLocked();
  bool AnsweredLocked(bool numeric) const;
  bool AwaitingLocked(bool numeric, uint64_t now) const;

  IClock* m_clock;
  std::mutex m_mu;
  std::condition_variable m_cv;
  bool m_pending = false;     // a command went out and nothing ended it yet
  uint64_t m_sentAt = 0;
  bool m_final = false;       // a verbose final result line came
  bool m_numericFinal = false;  // a line that is a numeric final result code
  bool m_prompt = false;      // the module waits for the user's input
  std::string m_line;         // the line not ended yet, its start only
};
