#include "ResultWait.h"

#include <algorithm>

namespace {

// A digit that may turn out to be a whole line once more bytes are in.
constexpr uint32_t kRecheckMs = 10;

std::string Candidate(const WaitText& t) {
  return t.code ? std::string{t.code, '\r'} : std::string(t.text);
}

int LowestMatch(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return std::min(a, b);
}

}  // namespace

WaitText OkWait(bool numeric) { return numeric ? WaitText::Code('0') : WaitText::Plain("\nOK\r"); }

WaitText ErrorWait(bool numeric) {
  return numeric ? WaitText::Code('4') : WaitText::Plain("\nERROR\r");
}

size_t FindResultLine(std::string_view bytes, char code) {
  const char line[2] = {code, '\r'};
  for (size_t p = bytes.find(std::string_view(line, 2)); p != std::string_view::npos;
       p = bytes.find(std::string_view(line, 2), p + 1)) {
    if (p == 0 || bytes[p - 1] == '\r' || bytes[p - 1] == '\n') return p;
  }
  return std::string_view::npos;
}

int FindWaitText(IAtLink& link, const WaitText& t) {
  if (!t.code) return link.FindInRx(t.text);
  const std::string line = Candidate(t);
  // At the start of the unread bytes, or after a line end (offset of the digit).
  int found = link.FindInRx(line) == 0 ? 0 : -1;
  for (char before : {'\r', '\n'}) {
    int p = link.FindInRx(std::string(1, before) + line);
    found = LowestMatch(found, p >= 0 ? p + 1 : -1);
  }
  return found;
}

int WaitForEitherText(IAtLink& link, const WaitText& first, const WaitText& second, uint32_t ms,
                      bool* secondMatched) {
  const bool either = !second.empty();
  if (!first.code && !second.code) {
    return either ? link.WaitForEither(first.text, second.text, ms, secondMatched)
                  : link.WaitFor(first.text, ms);
  }
  const std::string c1 = Candidate(first), c2 = Candidate(second);
  const uint64_t start = link.NowMs();
  for (;;) {
    int p = FindWaitText(link, first);
    if (p >= 0) return p;
    if (either) {
      p = FindWaitText(link, second);
      if (p >= 0) {
        if (secondMatched) *secondMatched = true;
        return p;
      }
    }
    const uint64_t elapsed = link.NowMs() - start;
    if (elapsed >= ms) return -2;
    const uint32_t left = static_cast<uint32_t>(ms - elapsed);
    // A digit and CR inside other text: the line it might start needs more
    // bytes, so look again shortly. Otherwise wait until one arrives.
    if (link.FindInRx(c1) >= 0 || (either && link.FindInRx(c2) >= 0)) {
      link.SleepMs(std::min(left, kRecheckMs));
      continue;
    }
    bool ignored = false;
    int r = either ? link.WaitForEither(c1, c2, left, &ignored) : link.WaitFor(c1, left);
    if (r == -1) return -1;  // not usable
  }
}

int WaitForText(IAtLink& link, const WaitText& t, uint32_t ms) {
  return WaitForEitherText(link, t, WaitText{}, ms, nullptr);
}
