// A loop of the command tree against the simulated module on a
// pseudo-terminal: one command with a 20 ms delay marker, looped for 1,000
// steps through the shown terminal (the real driver, Execute, channel and
// serial device; the module's answers shown by a receive thread). Each
// command's arrival at the module is compared with the time the rule gives
// it: the previous command's arrival + its pause + the 100 ms settle.
//
// Reference, measured in the same run: a bare single-shot precise QTimer of
// the same interval (120 ms) that writes the same command straight into the
// same channel, re-armed from its own firing, over as many steps. The two
// take turns in blocks of 100 steps, so that both see the same load.
//
// Reports median and p99 lateness of both, their ratios (ours / reference),
// and p99 against the 5 ms goal (goal_ratio below 1 is good).
// SEQUENCE_BENCH_STEPS changes the number of steps (default 1000).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchRun.h"
#include "CommandFiles.h"
#include "CustomDlg.h"
#include "ModemSim.h"
#include "SequenceRunner.h"
#include "SimChannel.h"
#include "ShownTerminal.h"
#include "TerminalFakes.h"
#include "TreeCtrlX.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

constexpr int kMarkerMs = 20;
constexpr int kIntervalMs = kMarkerMs + kSequenceSettleMs;
constexpr double kGoalP99Ms = 5;
constexpr int kBlock = 100;

int Steps() {
  const char* s = std::getenv("SEQUENCE_BENCH_STEPS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 1000;
}

// Arrival times of the command at the module, in ns of the steady clock.
struct Arrivals {
  std::mutex mu;
  std::vector<int64_t> ns;
  size_t Count() {
    std::lock_guard<std::mutex> lk(mu);
    return ns.size();
  }
  std::vector<int64_t> Take() {
    std::lock_guard<std::mutex> lk(mu);
    return std::exchange(ns, {});
  }
};

struct Lateness {
  double median = 0, p99 = 0, max = 0;
};

// Each arrival against the one before it + the interval.
void AddLateness(const std::vector<int64_t>& t, std::vector<double>& late) {
  for (size_t i = 1; i < t.size(); ++i)
    late.push_back(static_cast<double>(t[i] - t[i - 1]) / 1e6 - kIntervalMs);
}

Lateness Measure(std::vector<double> late) {
  if (late.empty()) return {};
  std::sort(late.begin(), late.end());
  auto at = [&](double q) { return late[std::min(late.size() - 1, static_cast<size_t>(q * (late.size() - 1) + 0.5))]; };
  return {at(0.5), at(0.99), late.back()};
}

// Runs the event loop until count arrivals are in (bounded).
bool RunUntil(Arrivals& a, size_t count, int boundMs) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if (a.Count() >= count) loop.quit();
  });
  check.start(50);
  bool timedOut = false;
  QTimer::singleShot(boundMs, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  loop.exec();
  return !timedOut;
}

void BM_LoopLateness(benchmark::State& state) {
  const int steps = Steps();
  for (auto _ : state) {
    Arrivals arrivals;
    modemsim::ModemSim sim;
    sim.Handle("AT+CSQ", [&](modemsim::Session&, const std::string&) -> std::optional<modemsim::Reply> {
      const int64_t now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
      {
        std::lock_guard<std::mutex> lk(arrivals.mu);
        arrivals.ns.push_back(now);
      }
      return modemsim::Reply::Ok({"+CSQ: 17,99"});
    });
    if (!sim.Start()) {
      state.SkipWithError("the simulated module did not start");
      return;
    }
    auto channel = OpenSimChannel(sim.SlavePath());
    const fs::path dir = fs::temp_directory_path() / ("sequence_bench_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / kCustomFileNames[0], std::ios::binary) << "Bench\r\n\t;AT+CSQ [20ms]\r\n";
    ShownTerminal term(channel, dir.string());
    std::unique_ptr<CCustomDlg>& dlg = term.dlg;

    // Ours and the reference take turns in blocks of 100 steps, so that both
    // see the machine's load alike.
    CTreeCtrlX* tree = dlg->CommandTree();
    tree->setCurrentItem(tree->topLevelItem(0));
    std::vector<double> ours, reference;
    bool done = true;
    auto pause = [] {  // a command still on its way arrives
      QEventLoop settle;
      QTimer::singleShot(200, &settle, &QEventLoop::quit);
      settle.exec();
    };
    for (int left = steps; left > 0 && done;) {
      const int block = std::min(left, kBlock);
      const size_t sends = static_cast<size_t>(block) + 1;
      const int boundMs = (block + 50) * kIntervalMs * 2;
      left -= block;

      // Ours: the loop from the tree.
      dlg->StartLooping(1);
      done = RunUntil(arrivals, sends, boundMs);
      dlg->StopLooping();
      pause();
      std::vector<int64_t> t = arrivals.Take();
      t.resize(std::min(t.size(), sends));
      AddLateness(t, ours);

      // Reference: a bare single-shot timer writing the same command.
      QTimer ref;
      ref.setSingleShot(true);
      ref.setTimerType(Qt::PreciseTimer);
      size_t written = 0;
      QObject::connect(&ref, &QTimer::timeout, [&] {
        channel->Write("AT+CSQ\r", 7, false);
        if (++written < sends) ref.start(kIntervalMs);
      });
      ref.start(0);
      done = RunUntil(arrivals, sends, boundMs) && done;
      ref.stop();
      pause();
      t = arrivals.Take();
      t.resize(std::min(t.size(), sends));
      AddLateness(t, reference);
    }

    term.StopReceiving();
    if (!done) state.SkipWithError("the module did not get every command in time");

    const Lateness o = Measure(ours), r = Measure(reference);
    state.counters["steps"] = steps;
    state.counters["median_late_ms"] = o.median;
    state.counters["p99_late_ms"] = o.p99;
    state.counters["max_late_ms"] = o.max;
    state.counters["ref_median_late_ms"] = r.median;
    state.counters["ref_p99_late_ms"] = r.p99;
    state.counters["ref_max_late_ms"] = r.max;
    state.counters["median_ratio"] = r.median != 0 ? o.median / r.median : 0;
    state.counters["p99_ratio"] = r.p99 != 0 ? o.p99 / r.p99 : 0;
    state.counters["goal_ratio"] = o.p99 / kGoalP99Ms;
    state.SetIterationTime(static_cast<double>(steps) * kIntervalMs / 1000);
    dlg.reset();
    fs::remove_all(dir);
  }
}
BENCHMARK(BM_LoopLateness)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return bench_run::Main(argc, argv);
}
