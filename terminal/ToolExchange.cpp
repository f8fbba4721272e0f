#include "ToolExchange.h"

#include "CommandText.h"
#include "OwnAnswer.h"
#include "ResultWait.h"

namespace {

constexpr int kAnswerMax = 1023;

// The bytes show a real error result, not only the letters in an echo.
bool ErrorResultPending(IAtLink& link) {
  return link.FindInRx("\nERROR\r") >= 0 || link.FindInRx("+CME ERROR:") >= 0 ||
         link.FindInRx("+CMS ERROR:") >= 0;
}

}  // namespace

Final WaitFinal(IAtLink& link, uint32_t ms, bool numeric) {
  return numeric ? WaitResult(link, {}, ms, true) : WaitResult(link, "\nOK\r", ms, false);
}

Final WaitResult(IAtLink& link, std::string_view okText, uint32_t ms, bool numeric) {
  if (numeric) {
    const WaitText ok = okText.empty() ? OkWait(true) : WaitText::Plain(okText);
    bool error = false;
    const int r = WaitForEitherText(link, ok, ErrorWait(true), ms, &error);
    if (r < 0) return Final::Timeout;
    return error ? Final::Error : Final::Ok;
  }
  const uint64_t start = link.NowMs();
  // "ERROR" is looked for bare so that "+CME ERROR: 4" ends the wait too;
  // when it turns out to be part of the echo, the rest of the time waits for
  // whole result lines only.
  bool error = false;
  int r = link.WaitForEither(okText, "ERROR", ms, &error);
  if (r < 0) return Final::Timeout;
  if (!error) return Final::Ok;
  if (ErrorResultPending(link)) return Final::Error;
  const uint64_t spent = link.NowMs() - start;
  if (spent >= ms) return Final::Timeout;
  error = false;
  r = link.WaitForEither(okText, "\nERROR\r", static_cast<uint32_t>(ms - spent), &error);
  if (r < 0) {
    // A "+CME ERROR:" after the echo still counts as a refusal.
    return ErrorResultPending(link) ? Final::Error : Final::Timeout;
  }
  return error ? Final::Error : Final::Ok;
}

Final WaitOwnFinal(IAtLink& link, std::string_view command, uint32_t ms, bool numeric,
                   std::string* echoed, std::string_view okText) {
  const uint64_t start = link.NowMs();
  std::string read = ReadThroughEcho(link, command, ms);
  const uint32_t left = MsLeft(link, start, ms);
  const Final r = okText.empty() ? WaitFinal(link, left, numeric) : WaitResult(link, okText, left, numeric);
  if (echoed) *echoed = std::move(read);
  return r;
}

std::string ShowPending(IAtLink& link, IEchoSink* sink) {
  std::string bytes;
  if (link.RxAvailable() > 0) link.Read(bytes, kAnswerMax);
  Echo(sink, bytes);
  return bytes;
}

void FlushAndWrite(IAtLink& link, std::string_view command) {
  link.RxFlush();
  link.TxFlush();
  link.Write(command);
}

bool IsSafeModuleFileName(std::string_view name) {
  if (name.empty() || !IsCommandSafe(name)) return false;
  for (unsigned char c : name)
    if (c >= 0x80 || c == '>') return false;
  return true;
}
