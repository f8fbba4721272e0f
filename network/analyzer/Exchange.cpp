#include "Exchange.h"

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
  link.Write(spec.command);
  bool second = false;
  const int r = spec.orWaitText.empty()
                    ? link.WaitFor(spec.waitText, spec.timeoutMs)
                    : link.WaitForEither(spec.waitText, spec.orWaitText, spec.timeoutMs, &second);
  if (r < 0) {
    if (spec.drainOnTimeout) ReadAll(link);
    return std::nullopt;
  }
  link.SleepMs(spec.pauseMs);
  std::string read = ReadAll(link);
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
