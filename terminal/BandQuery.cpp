#include "BandQuery.h"

#include "OwnAnswer.h"
#include "ResultWait.h"

namespace {

constexpr const char* kCommand = "AT#BND=?\r";
constexpr int kDropMax = 1024;
constexpr int kAnswerMax = 1023;
constexpr uint32_t kSettleMs = 100;
constexpr uint32_t kAnswerMs = 2000;
constexpr size_t kModelChars = 127;

}  // namespace

std::optional<std::string> RefuseModuleWindow(bool runActive, bool connected, bool tarvexModule,
                                              std::string_view model) {
  if (runActive) return std::string(tool_text::kBusy);
  if (!connected) return std::string(tool_text::kNotConnected);
  if (tarvexModule) return std::string(tool_text::kTarvex);
  if (model.substr(0, kModelChars).find("HV672") != std::string_view::npos)
    return std::string(tool_text::kHv672);
  return std::nullopt;
}

bool QueryBandCapability(IAtLink& link, IEchoSink* sink, bool numeric) {
  if (!link.IsOpen()) return false;
  std::string dropped;
  link.Read(dropped, kDropMax);  // what came before the question is not its answer
  link.RxFlush();
  link.SleepMs(kSettleMs);
  const uint64_t start = link.NowMs();
  link.Write(kCommand);
  // A late answer or error ahead of the echo is not the list's answer.
  std::string answer = ReadThroughEcho(link, kCommand, kAnswerMs);

  bool refused = false;
  const int r = WaitForEitherText(link, WaitText::Plain("BND: "),
                                  numeric ? ErrorWait(true) : WaitText::Plain("ERROR"),
                                  MsLeft(link, start, kAnswerMs), &refused);
  bool listed = false;
  if (r < 0) {
    link.Read(dropped, kDropMax);
  } else if (!refused) {
    // The rest of the list may still be on its way.
    link.SleepMs(kSettleMs);
    std::string rest;
    if (link.RxAvailable() > 0) link.Read(rest, kAnswerMax);
    Echo(sink, answer + rest);
    listed = true;
  }
  link.RxFlush();
  return listed;
}
