#include "OwnAnswer.h"

#include <algorithm>

#include "ResultWait.h"

namespace {

// Short enough to see a result without its echo soon after it came.
constexpr uint32_t kSliceMs = 20;

// A result of either form, so that a module whose result form is not known
// here is seen too; it only starts the grace for the echo.
bool ResultPending(IAtLink& link) {
  for (const WaitText& t : {OkWait(false), OkWait(true), ErrorWait(false), ErrorWait(true)})
    if (FindWaitText(link, t) >= 0) return true;
  return link.FindInRx("+CME ERROR:") >= 0 || link.FindInRx("+CMS ERROR:") >= 0;
}

}  // namespace

size_t FindOwnEcho(std::string_view read, std::string_view command) {
  return command.empty() ? std::string_view::npos : read.rfind(command);
}

std::string_view OwnAnswer(std::string_view read, std::string_view command) {
  const size_t echo = FindOwnEcho(read, command);
  return echo == std::string_view::npos ? read : read.substr(echo + command.size());
}

uint32_t MsLeft(IAtLink& link, uint64_t since, uint32_t ms) {
  const uint64_t spent = link.NowMs() - since;
  return spent >= ms ? 0 : static_cast<uint32_t>(ms - spent);
}

std::string ReadThroughEcho(IAtLink& link, std::string_view command, uint32_t ms) {
  std::string read;
  if (command.empty()) return read;
  const uint64_t start = link.NowMs();
  bool grace = false;
  uint64_t graceFrom = 0;
  for (;;) {
    const int at = link.FindInRx(command);
    if (at >= 0) {
      // "\r\nRING\r\nAT+CPIN?\r": up to the echo's end, in as many reads as
      // the link needs; through the last echo that is in, as an earlier
      // command with the same text may have echoed late too.
      for (int next = at; next >= 0; next = link.FindInRx(command)) {
        std::string piece;
        for (size_t left = static_cast<size_t>(next) + command.size(); left > 0; left -= piece.size()) {
          if (link.Read(piece, static_cast<int>(left)) <= 0) return read;
          read += piece;
        }
      }
      return read;
    }
    if (at == -1) return read;  // the link is gone
    const uint64_t now = link.NowMs();
    if (!grace && ResultPending(link)) {
      grace = true;
      graceFrom = now;
    }
    auto until = [now](uint64_t from, uint64_t bound) -> uint64_t {
      return now - from >= bound ? 0 : bound - (now - from);
    };
    uint64_t left = until(start, ms);
    if (grace) left = std::min(left, until(graceFrom, kEchoGraceMs));
    if (left == 0) return read;
    if (link.WaitFor(command, static_cast<uint32_t>(std::min<uint64_t>(left, kSliceMs))) == -1) return read;
  }
}
