#include "Exchange.h"

#include "OwnAnswer.h"

namespace analyzer {

namespace {
constexpr size_t kMaxRead = 1u << 20;  // the receive ring's size
}

std::string ReadAll(IAtLink& link) {
  std::string all, part;
  while (all.size() < kMaxRead) {
    const int n = link.RxAvailable();
    if (n <= 0) break;
    if (link.Read(part, n) <= 0) break;
    all += part;
  }
  return all;
}

std::optional<std::string> Exchange(IAtLink& link, IEchoSink* echo, const ExchangeSpec& spec) {
  link.RxFlush();
  const uint64_t start = link.NowMs();
  link.Write(spec.command);
  // What stands before the echo (a late "OK" of an earlier command) ends no
  // wait; it is read and shown with the answer, whose parse starts after
  // the echo.
  std::string read = ReadThroughEcho(link, spec.command, spec.timeoutMs);
  std::string_view orText = spec.orWaitText;
  // A second form that begins with the echo ("AT+WS46=?\r\r\n("): its rest,
  // once the echo is read.
  if (!read.empty() && orText.substr(0, spec.command.size()) == spec.command)
    orText.remove_prefix(spec.command.size());
  const uint32_t left = MsLeft(link, start, spec.timeoutMs);
  bool second = false;
  const int r = orText.empty() ? link.WaitFor(spec.waitText, left)
                               : link.WaitForEither(spec.waitText, orText, left, &second);
  if (r < 0) {
    if (spec.drainOnTimeout) ReadAll(link);
    return std::nullopt;
  }
  link.SleepMs(spec.pauseMs);
  read += ReadAll(link);
  if (spec.echo) Echo(echo, read);
  link.RxFlush();
  return read;
}

std::string ReadToFinalResult(IAtLink& link, uint32_t quietMs, uint32_t maxMs, bool* complete) {
  *complete = false;
  const uint64_t start = link.NowMs();
  for (;;) {
    const int before = link.RxAvailable();
    bool error = false;
    const int r = link.WaitForEither("\r\nOK\r\n", "\r\nERROR\r\n", quietMs, &error);
    if (r >= 0) {
      *complete = !error;
      break;
    }
    if (r == -1) break;  // the channel is gone
    // Still coming: wait on, within the bound.
    if (link.RxAvailable() <= before || link.NowMs() - start >= maxMs) break;
  }
  return ReadAll(link);
}

}  // namespace analyzer
