#pragma once
// The receive-path benchmark's verdicts: each run's figures against each
// goal, gathered per benchmark over all its runs (repetitions, or a rate
// named twice). A benchmark fails when any of its runs fails, and shows its
// worst run's figures; a run that did not finish fails too. Pure, so that
// the counting is tested without running the program.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace receive_verdicts {

constexpr double kStallGoalMs = 100;
constexpr double kBusyGoalMs = 50;  // the thread's own work between two ticks of the meter
constexpr double kPaceGoal = 0.95;  // taken at the module's pace: at least 95 % of it
constexpr double kMemoryGoalMiB = 300;
constexpr double kShownGoalMs = 1000;  // the last line in the pane after the last byte
constexpr double kLatencyMedianGoalMs = 5;
constexpr double kLatencyP99GoalMs = 20;
constexpr double kIdleGoalPercent = 1;
// A slow long line: the worst stall of its last part may not be more than
// this much over its first part's (the stall must not grow with the line).
constexpr double kGrowthFactor = 1.5;
constexpr double kGrowthSlackMs = 20;

// One stream's figures.
struct StreamOutcome {
  double pace = 0, missing = 0, stallMs = 0, busyMs = 0, peakMiB = 0;
  double shownAfterMs = -1;  // -1: the last line never showed
  // A slow long line only: the worst stall of its first and last part.
  bool growthChecked = false;
  double firstPartStallMs = 0, lastPartStallMs = 0;

  bool PaceMet() const { return pace >= kPaceGoal; }
  bool MissingMet() const { return missing == 0; }
  bool StallMet() const { return stallMs < kStallGoalMs; }
  bool BusyMet() const { return busyMs < kBusyGoalMs; }
  bool MemoryMet() const { return peakMiB < kMemoryGoalMiB; }
  bool ShownMet() const { return shownAfterMs >= 0 && shownAfterMs < kShownGoalMs; }
  bool GrowthMet() const {
    return !growthChecked || lastPartStallMs <= kGrowthFactor * firstPartStallMs + kGrowthSlackMs;
  }
  bool Met() const {
    return PaceMet() && MissingMet() && StallMet() && BusyMet() && MemoryMet() && ShownMet() && GrowthMet();
  }
  // Each figure at its worst over two runs.
  static StreamOutcome Worse(const StreamOutcome& a, const StreamOutcome& b) {
    StreamOutcome w;
    w.pace = std::min(a.pace, b.pace);
    w.missing = std::max(a.missing, b.missing);
    w.stallMs = std::max(a.stallMs, b.stallMs);
    w.busyMs = std::max(a.busyMs, b.busyMs);
    w.peakMiB = std::max(a.peakMiB, b.peakMiB);
    w.shownAfterMs = a.shownAfterMs < 0 || b.shownAfterMs < 0 ? -1 : std::max(a.shownAfterMs, b.shownAfterMs);
    w.growthChecked = a.growthChecked || b.growthChecked;
    // The run whose last part grew the most over its first.
    const StreamOutcome& g =
        a.lastPartStallMs - a.firstPartStallMs >= b.lastPartStallMs - b.firstPartStallMs ? a : b;
    w.firstPartStallMs = g.firstPartStallMs;
    w.lastPartStallMs = g.lastPartStallMs;
    return w;
  }
};

// Lines sent one by one, each timed to the Text pane.
struct LatencyOutcome {
  double sent = 0, shown = 0, medianMs = -1, p99Ms = -1;
  // A line that never showed has no latency: the run fails, whatever the
  // lines that did show took.
  bool AllShown() const { return sent > 0 && shown == sent; }
  bool MedianMet() const { return AllShown() && medianMs >= 0 && medianMs < kLatencyMedianGoalMs; }
  bool P99Met() const { return AllShown() && p99Ms >= 0 && p99Ms < kLatencyP99GoalMs; }
  bool Met() const { return AllShown() && MedianMet() && P99Met(); }
  static LatencyOutcome Worse(const LatencyOutcome& a, const LatencyOutcome& b) {
    LatencyOutcome w;
    // The run that lost the most lines.
    const LatencyOutcome& lost = a.sent - a.shown >= b.sent - b.shown ? a : b;
    w.sent = lost.sent;
    w.shown = lost.shown;
    w.medianMs = a.medianMs < 0 || b.medianMs < 0 ? -1 : std::max(a.medianMs, b.medianMs);
    w.p99Ms = a.p99Ms < 0 || b.p99Ms < 0 ? -1 : std::max(a.p99Ms, b.p99Ms);
    return w;
  }
};

// CPU of the program connected to a silent module.
struct IdleOutcome {
  double percent = 0;
  bool Met() const { return percent >= 0 && percent < kIdleGoalPercent; }
  static IdleOutcome Worse(const IdleOutcome& a, const IdleOutcome& b) { return {std::max(a.percent, b.percent)}; }
};

// Every run of each benchmark, by key (a rate, a name).
template <class Key, class Outcome>
class Runs {
 public:
  struct Tally {
    int runs = 0;        // finished
    int failed = 0;      // finished, a goal missed
    int unfinished = 0;  // never gave its figures
    Outcome worst;
    bool Met() const { return runs > 0 && failed == 0 && unfinished == 0; }
  };

  void Add(const Key& key, const Outcome& o) {
    Tally& t = m_tally[key];
    t.worst = t.runs == 0 ? o : Outcome::Worse(t.worst, o);
    ++t.runs;
    if (!o.Met()) ++t.failed;
  }
  void Unfinished(const Key& key) { ++m_tally[key].unfinished; }

  const std::map<Key, Tally>& All() const { return m_tally; }
  bool Empty() const { return m_tally.empty(); }
  // Runs started, finished or not.
  int Started() const {
    int n = 0;
    for (const auto& [key, t] : m_tally) n += t.runs + t.unfinished;
    return n;
  }
  bool Met(const Key& key) const {
    const auto it = m_tally.find(key);
    return it != m_tally.end() && it->second.Met();
  }
  bool AllMet() const {
    for (const auto& [key, t] : m_tally)
      if (!t.Met()) return false;
    return true;
  }

 private:
  std::map<Key, Tally> m_tally;
};

// "2 runs, 1 FAILED" after a verdict, when there was more than one run or
// one did not finish.
template <class Tally>
std::string RunCount(const Tally& t) {
  const int all = t.runs + t.unfinished;
  if (all <= 1 && t.unfinished == 0) return {};
  std::string s = " (" + std::to_string(all) + " runs";
  if (t.failed) s += ", " + std::to_string(t.failed) + " FAILED";
  if (t.unfinished) s += ", " + std::to_string(t.unfinished) + " did not finish";
  return s + ")";
}

// The line streams' summary: the highest rate up to which every rate met
// every goal in every run; a rate above one that failed is never named.
inline std::string RateSummary(const Runs<int, StreamOutcome>& rates) {
  int upTo = 0, firstFailed = 0;
  for (const auto& [mbps, t] : rates.All()) {
    if (!t.Met()) {
      firstFailed = mbps;
      break;
    }
    upTo = mbps;
  }
  char s[200];
  if (!firstFailed)
    std::snprintf(s, sizeof s, "Every rate run met every goal, up to %d MB/s.", upTo);
  else if (upTo)
    std::snprintf(s, sizeof s, "Every goal met at each rate up to %d MB/s; %d MB/s FAILED (higher rates are not counted).",
                  upTo, firstFailed);
  else
    std::snprintf(s, sizeof s, "No rate met every goal: %d MB/s, the lowest run, FAILED.", firstFailed);
  return s;
}

// One stream's verdict line: each goal with the worst run's figure.
template <class Tally>
std::string StreamLine(const std::string& name, const Tally& t) {
  auto mark = [](bool met) { return met ? "met   " : "FAILED"; };
  const StreamOutcome& o = t.worst;
  char s[600];
  if (t.runs == 0) {
    std::snprintf(s, sizeof s, "  %-26s FAILED: the run did not finish%s", name.c_str(), RunCount(t).c_str());
    return s;
  }
  std::snprintf(s, sizeof s,
                "  %-26s pace %s %.3f | missing %s %.0f B | stall %s %.1f ms | UI work %s %.1f ms | "
                "peak %s %.1f MiB | shown %s %.0f ms",
                name.c_str(), mark(o.PaceMet()), o.pace, mark(o.MissingMet()), o.missing, mark(o.StallMet()),
                o.stallMs, mark(o.BusyMet()), o.busyMs, mark(o.MemoryMet()), o.peakMiB, mark(o.ShownMet()),
                o.shownAfterMs);
  std::string line = s;
  if (o.growthChecked) {
    std::snprintf(s, sizeof s, " | stall first part %.1f ms, last part %.1f ms: growth %s", o.firstPartStallMs,
                  o.lastPartStallMs, mark(o.GrowthMet()));
    line += s;
  }
  return line + " | " + (t.Met() ? "every goal met" : "FAILED") + RunCount(t);
}

// The closing verdict over every benchmark, and whether the program ends
// with status 0. A run that started nothing (a filter that matched no
// benchmark) checked no goal: that is no "met".
struct Overall {
  bool met = false;
  std::string line;
};

inline Overall OverallVerdict(const Runs<int, StreamOutcome>& lines, const Runs<std::string, StreamOutcome>& unbroken,
                              const Runs<std::string, LatencyOutcome>& latency,
                              const Runs<std::string, IdleOutcome>& idle) {
  std::string failed;
  auto add = [&failed](const std::string& name) { failed += (failed.empty() ? "" : ", ") + name; };
  for (const auto& [mbps, t] : lines.All())
    if (!t.Met()) add(std::to_string(mbps) + " MB/s");
  for (const auto& [name, t] : unbroken.All())
    if (!t.Met()) add(name);
  if (!latency.AllMet()) add("latency");
  if (!idle.AllMet()) add("idle");
  if (!failed.empty()) return {false, "FAILED: " + failed + "."};
  if (lines.Started() + unbroken.Started() + latency.Started() + idle.Started() == 0)
    return {false, "NOTHING RAN: no benchmark matched the filter, so no goal was checked."};
  return {true, "Every run met every goal."};
}

}  // namespace receive_verdicts
