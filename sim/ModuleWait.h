#pragma once
// Waiting for how the module ends an answer: the awaited text (a result, the
// "> " prompt, "+CMGS:") or an error result, whichever comes first. An error
// ends the wait at once instead of at its time-out. Error results are
// "ERROR" on a line of its own (the line "4" with numeric result codes),
// "+CMS ERROR: <err>" and "+CME ERROR: <err>" (numeric or verbose <err>).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "AtLink.h"
#include "ResultWait.h"

// A message box of the window; tests record them.
using Notifier = std::function<void(const std::string&)>;

struct ModuleAnswer {
  enum Kind { kDone, kError, kTimeout, kNotOpen };
  Kind kind = kTimeout;
  // For an error: the error line as the module sent it ("+CMS ERROR: 321").
  // The bytes are read (consumed) to get it.
  std::string errorLine;
  // The waits for a command's own answer: what was read up to the end of
  // its echo (ReadThroughEcho); the rest stays unread.
  std::string echoed;

  bool Done() const { return kind == kDone; }
};

// Waits up to ms for `done` or an error result in the link's unread bytes.
// The bytes stay unread, except after an error.
ModuleAnswer WaitForAnswer(IAtLink& link, const WaitText& done, uint32_t ms, bool numeric);
// The final "OK" (verbose "\r\nOK\r\n", numeric "0\r") or an error result.
ModuleAnswer WaitFinalResult(IAtLink& link, uint32_t ms, bool numeric);
// The same for the command just written, within ms in all: its answer is
// what comes after its own echo, so a result that stands before the echo
// (the late answer of an earlier command) does not end the wait and what
// the caller reads next begins after the echo.
ModuleAnswer WaitOwnFinalResult(IAtLink& link, std::string_view command, uint32_t ms, bool numeric);

// Drops what either direction still holds, so the next command starts clean.
void FlushBoth(IAtLink& link);
// Reads every unread byte.
std::string ReadAll(IAtLink& link);
