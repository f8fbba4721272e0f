#include "ModuleWait.h"

#include <algorithm>

#include "OwnAnswer.h"

namespace {

// A text that may turn out to be a whole result line once more bytes are in,
// or an "ERROR" inside other text: look again shortly.
constexpr uint32_t kRecheckMs = 10;

int Lowest(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

// The earliest error result in the unread bytes; negative when none.
int FindError(IAtLink& link, bool numeric) {
  int p = FindWaitText(link, ErrorWait(numeric));
  p = Lowest(p, link.FindInRx("+CMS ERROR:"));
  return Lowest(p, link.FindInRx("+CME ERROR:"));
}

// The line that holds offset p, without its line end.
std::string LineAt(const std::string& bytes, size_t p) {
  while (p < bytes.size() && (bytes[p] == '\r' || bytes[p] == '\n')) ++p;
  if (p >= bytes.size()) return {};
  const size_t end = bytes.find_first_of("\r\n", p);
  return bytes.substr(p, end == std::string::npos ? std::string::npos : end - p);
}

}  // namespace

ModuleAnswer WaitForAnswer(IAtLink& link, const WaitText& done, uint32_t ms, bool numeric) {
  ModuleAnswer a;
  const std::string rawDone = done.code ? std::string{done.code, '\r'} : std::string(done.text);
  const uint64_t start = link.NowMs();
  for (;;) {
    if (!link.IsOpen()) {
      a.kind = ModuleAnswer::kNotOpen;
      return a;
    }
    const int d = FindWaitText(link, done);
    const int e = FindError(link, numeric);
    if (d >= 0 && (e < 0 || d <= e)) {
      a.kind = ModuleAnswer::kDone;
      return a;
    }
    if (e >= 0) {
      a.kind = ModuleAnswer::kError;
      const std::string bytes = ReadAll(link);
      a.errorLine = LineAt(bytes, static_cast<size_t>(e));
      return a;
    }
    const uint64_t elapsed = link.NowMs() - start;
    if (elapsed >= ms) return a;  // time-out
    const uint32_t left = static_cast<uint32_t>(ms - elapsed);
    // Numeric result codes are lines of one digit, which a plain search
    // cannot tell from digits in other text; an "ERROR" that is not a result
    // (inside other text) would wake the wait at once. Both: look again soon.
    if (numeric || link.FindInRx("ERROR") >= 0) {
      link.SleepMs(std::min(left, kRecheckMs));
      continue;
    }
    // Every error result holds "ERROR".
    bool ignored = false;
    const int r = link.WaitForEither(rawDone, "ERROR", left, &ignored);
    if (r == -1) {
      a.kind = ModuleAnswer::kNotOpen;
      return a;
    }
    if (r < 0) return a;  // the link's own wait ran out
  }
}

ModuleAnswer WaitFinalResult(IAtLink& link, uint32_t ms, bool numeric) {
  return WaitForAnswer(link, OkWait(numeric), ms, numeric);
}

ModuleAnswer WaitOwnFinalResult(IAtLink& link, std::string_view command, uint32_t ms, bool numeric) {
  const uint64_t start = link.NowMs();
  std::string echoed = ReadThroughEcho(link, command, ms);
  ModuleAnswer a = WaitFinalResult(link, MsLeft(link, start, ms), numeric);
  a.echoed = std::move(echoed);
  return a;
}

void FlushBoth(IAtLink& link) {
  link.RxFlush();
  link.TxFlush();
}

std::string ReadAll(IAtLink& link) {
  std::string all, piece;
  for (int guard = 0; guard < 4096; ++guard) {
    const int n = link.RxAvailable();
    if (n <= 0) break;
    if (link.Read(piece, n) <= 0) break;
    all += piece;
  }
  return all;
}
