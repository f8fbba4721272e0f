// The SMS inbox.
// 1. The listing parser (ParseCmglListing, every PDU decoded) against a
//    plain line split of the same bytes in the same run: a +CMGL=4 answer of
//    250 stored messages in mixed alphabets (GSM 7-bit with national and
//    extension characters, UCS2, 8-bit data, concatenated parts, stored sent
//    and unsent). ratio = ours / std::getline into strings, in time: within
//    20 is the goal; ratio_views against a split into views, for scale.
// 2. A whole read of 50 messages against the simulated module, against a
//    one-second budget.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <sstream>
#include <string_view>
#include <vector>

#include "AtChannel.h"
#include "AtChannelLink.h"
#include "BenchRun.h"
#include "ModemSim.h"
#include "SimStatus.h"
#include "SmsAnswers.h"
#include "SmsInbox.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMessages = 250;
constexpr int kRounds = 200;

// The answer as the simulated module writes it, after the echo.
const std::string& Listing() {
  static const std::string text = [] {
    const modemsim::SmsMemory seeds = modemsim::DefaultSimMessages();
    std::string s = "AT+CMGL=4\r\r\n";
    for (int i = 0; i < kMessages; ++i) {
      const modemsim::StoredSms& m = seeds.messages.at(1 + i % static_cast<int>(seeds.messages.size()));
      s += "+CMGL: " + std::to_string(i + 1) + "," + std::to_string(m.stat) + ",," +
           std::to_string(modemsim::TpduLength(m.pdu)) + "\r\n" + m.pdu + "\r\n";
    }
    return s + "\r\nOK\r\n";
  }();
  return text;
}

// The plain line split: every line into a string of its own, as
// std::getline gives them.
size_t GetLines(const std::string& text, std::vector<std::string>& lines) {
  lines.clear();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines.size();
}

// Leaner still: every line as a view into the text, nothing copied.
size_t SplitLines(std::string_view text, std::vector<std::string_view>& lines) {
  lines.clear();
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* stop = nl ? nl : end;
    lines.emplace_back(p, static_cast<size_t>(stop - p));
    p = stop + 1;
  }
  return lines.size();
}

void BM_ParseCmglVsLineSplit(benchmark::State& state) {
  const std::string& text = Listing();
  CSmsPdu pdu;
  std::vector<std::string_view> views;
  views.reserve(2 * kMessages + 8);
  std::vector<std::string> lines;
  double ours = 0, ref = 0, refViews = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    size_t records = 0;
    for (int r = 0; r < kRounds; ++r) records += ParseCmglListing(text, pdu).size();
    auto t1 = Clock::now();
    size_t count = 0;
    for (int r = 0; r < kRounds; ++r) count += GetLines(text, lines);
    auto t2 = Clock::now();
    for (int r = 0; r < kRounds; ++r) count += SplitLines(text, views);
    auto t3 = Clock::now();
    benchmark::DoNotOptimize(records);
    benchmark::DoNotOptimize(count);
    if (records != static_cast<size_t>(kMessages) * kRounds) {
      state.SkipWithError("the listing did not give every message");
      return;
    }
    const double o = std::chrono::duration<double>(t1 - t0).count();
    ours += o;
    ref += std::chrono::duration<double>(t2 - t1).count();
    refViews += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(o);
  }
  const double n = static_cast<double>(state.iterations()) * kRounds;
  state.counters["listing_bytes"] = static_cast<double>(text.size());
  state.counters["ours_us"] = ours / n * 1e6;
  state.counters["getline_us"] = ref / n * 1e6;
  state.counters["ratio"] = ours / ref;
  state.counters["views_us"] = refViews / n * 1e6;
  state.counters["ratio_views"] = ours / refViews;
}
BENCHMARK(BM_ParseCmglVsLineSplit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The whole inbox read as "Get inbox" runs it (SIM check, storage, service
// centre, PDU mode, one listing, with the exchange's pauses in real time)
// against the simulated module holding 50 messages, over a pseudo-terminal.
// ratio = the read's time / the one-second budget: well under 1 is the goal.
void BM_InboxOf50OverModemsim(benchmark::State& state) {
  modemsim::ModemSim sim;
  if (!sim.Start()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  const modemsim::SmsMemory seeds = modemsim::DefaultSimMessages();
  modemsim::SmsMemory store;
  for (int i = 1; i <= 50; ++i) store.messages[i] = seeds.messages.at(1 + (i - 1) % 8);
  sim.UpdateState([&](modemsim::SimState& s) { s.smsMemories["SM"] = store; });
  CChnlConfig cfg;
  cfg.ChnlType = kChnlSerial;
  cfg.ChnlPort = sim.SlavePath();
  AtChannelLink link(std::make_shared<CAtChannel>(cfg));
  CSmsPdu pdu;
  std::vector<SmsRecord> records;
  double worst = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const SimStatus status = CheckSimStatus(&link, nullptr, {}, SimCheckVariant::kWindow);
    const bool read = SimStatusGoesOn(status) && ReadInbox(&link, {}, false, pdu, records);
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!read || records.size() != 50) {
      state.SkipWithError("the inbox was not read");
      return;
    }
    state.SetIterationTime(secs);
    worst = std::max(worst, secs);
  }
  state.counters["worst_ms"] = worst * 1e3;
  state.counters["ratio"] = worst / 1.0;
}
BENCHMARK(BM_InboxOf50OverModemsim)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return bench_run::Main(argc, argv); }
