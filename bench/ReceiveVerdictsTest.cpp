// The receive-path benchmark's verdicts count every run: a benchmark run
// twice fails when either run failed, shows the worse figures, and a run
// that never finished or a latency run that lost lines is no pass; a run
// of the program that started no benchmark is no "met" either.
#include "ReceiveVerdicts.h"

#include <gtest/gtest.h>

namespace {

using namespace receive_verdicts;

StreamOutcome Good(double stallMs = 20) {
  StreamOutcome o;
  o.pace = 1.0;
  o.stallMs = o.busyMs = stallMs;
  o.peakMiB = 200;
  o.shownAfterMs = 15;
  return o;
}

// A first run paused for half a second, then a good one (repetitions, or
// the same rate named twice): the rate failed, with the worse figures, and
// the summary names no rate above the one before it.
TEST(ReceiveVerdicts, ARateFailsWhenAnyOfItsRunsFailed) {
  for (const bool failedFirst : {true, false}) {
    Runs<int, StreamOutcome> rates;
    rates.Add(1, Good());
    StreamOutcome paused = Good();
    paused.stallMs = 510;
    rates.Add(2, failedFirst ? paused : Good(30));
    rates.Add(2, failedFirst ? Good(30) : paused);
    rates.Add(5, Good());
    const auto& two = rates.All().at(2);
    EXPECT_FALSE(rates.Met(2)) << failedFirst;
    EXPECT_EQ(two.runs, 2);
    EXPECT_EQ(two.failed, 1);
    EXPECT_EQ(two.worst.stallMs, 510);
    EXPECT_EQ(two.worst.busyMs, 30);
    const std::string line = StreamLine("2 MB/s", two);
    EXPECT_NE(line.find("stall FAILED 510.0 ms"), std::string::npos) << line;
    EXPECT_NE(line.find("| FAILED (2 runs, 1 FAILED)"), std::string::npos) << line;
    EXPECT_EQ(line.find("every goal met"), std::string::npos) << line;
    EXPECT_EQ(RateSummary(rates),
              "Every goal met at each rate up to 1 MB/s; 2 MB/s FAILED (higher rates are not counted).");
    EXPECT_FALSE(rates.AllMet());
  }
  Runs<int, StreamOutcome> good;
  good.Add(1, Good());
  good.Add(1, Good(40));
  good.Add(2, Good());
  EXPECT_EQ(RateSummary(good), "Every rate run met every goal, up to 2 MB/s.");
  EXPECT_NE(StreamLine("1 MB/s", good.All().at(1)).find("| every goal met (2 runs)"), std::string::npos);
}

// A run that gave no figures fails its rate, also beside a good run.
TEST(ReceiveVerdicts, ARunThatDidNotFinishFails) {
  Runs<int, StreamOutcome> rates;
  rates.Add(1, Good());
  rates.Unfinished(1);
  rates.Unfinished(2);
  EXPECT_FALSE(rates.Met(1));
  EXPECT_EQ(RateSummary(rates), "No rate met every goal: 1 MB/s, the lowest run, FAILED.");
  EXPECT_NE(StreamLine("2 MB/s", rates.All().at(2)).find("did not finish"), std::string::npos);
}

// Each goal of a stream, and the last line shown only within a second.
TEST(ReceiveVerdicts, EachGoalOfAStream) {
  auto with = [](auto edit) {
    StreamOutcome o = Good();
    edit(o);
    return o.Met();
  };
  EXPECT_TRUE(with([](StreamOutcome&) {}));
  EXPECT_FALSE(with([](StreamOutcome& o) { o.pace = 0.9; }));
  EXPECT_FALSE(with([](StreamOutcome& o) { o.missing = 1; }));
  EXPECT_FALSE(with([](StreamOutcome& o) { o.stallMs = 100; }));
  EXPECT_FALSE(with([](StreamOutcome& o) { o.busyMs = 50; }));
  EXPECT_FALSE(with([](StreamOutcome& o) { o.peakMiB = 300; }));
  EXPECT_FALSE(with([](StreamOutcome& o) { o.shownAfterMs = -1; }));
  EXPECT_FALSE(with([](StreamOutcome& o) { o.shownAfterMs = 1000; }));
  // A slow long line: the stall of its last part against its first.
  auto growth = [&](double first, double last) {
    return with([&](StreamOutcome& o) {
      o.growthChecked = true;
      o.firstPartStallMs = first;
      o.lastPartStallMs = last;
    });
  };
  EXPECT_TRUE(growth(39, 70));
  EXPECT_TRUE(growth(5, 25));
  EXPECT_FALSE(growth(39, 104));  // the old pane, 5 s into a 2 MB line
  EXPECT_FALSE(growth(10, 40));
}

// A latency run that showed fewer lines than were sent fails, even though
// the median of those that showed is small; its -1 (no lines) is no pass.
TEST(ReceiveVerdicts, LatencyAndIdle) {
  LatencyOutcome all{200, 200, 0.5, 1.5};
  LatencyOutcome lost{200, 150, 0.5, 1.5};
  LatencyOutcome none{200, 0, -1, -1};
  EXPECT_TRUE(all.Met());
  EXPECT_FALSE(lost.Met());
  EXPECT_FALSE(none.Met());
  EXPECT_FALSE(none.MedianMet());
  Runs<std::string, LatencyOutcome> latency;
  latency.Add("latency", none);
  latency.Add("latency", all);
  EXPECT_FALSE(latency.Met("latency"));
  EXPECT_EQ(latency.All().at("latency").worst.shown, 0);
  EXPECT_EQ(latency.All().at("latency").worst.medianMs, -1);

  Runs<std::string, IdleOutcome> idle;
  idle.Add("idle", {0.1});
  EXPECT_TRUE(idle.AllMet());
  idle.Add("idle", {1.2});
  EXPECT_FALSE(idle.AllMet());
  EXPECT_EQ(idle.All().at("idle").worst.percent, 1.2);
}

// The closing line and the program's status: nothing started (a filter that
// matched no benchmark) is no "met"; any failed or unfinished run is named
// and fails the program; one benchmark picked alone and met passes.
TEST(ReceiveVerdicts, TheClosingVerdictAndTheProgramsStatus) {
  struct All {
    Runs<int, StreamOutcome> lines;
    Runs<std::string, StreamOutcome> unbroken;
    Runs<std::string, LatencyOutcome> latency;
    Runs<std::string, IdleOutcome> idle;
    Overall Verdict() const { return OverallVerdict(lines, unbroken, latency, idle); }
  };
  const Overall nothing = All().Verdict();
  EXPECT_FALSE(nothing.met);
  EXPECT_EQ(nothing.line, "NOTHING RAN: no benchmark matched the filter, so no goal was checked.");

  StreamOutcome stalled = Good();
  stalled.stallMs = 510;
  struct Case {
    const char* what;
    void (*fill)(All&, const StreamOutcome& stalled);
    bool met;
    const char* line;
  };
  const Case cases[] = {
      {"idle alone, met", [](All& a, const StreamOutcome&) { a.idle.Add("idle", {0.1}); }, true,
       "Every run met every goal."},
      {"a rate alone, met twice",
       [](All& a, const StreamOutcome&) {
         a.lines.Add(1, Good());
         a.lines.Add(1, Good());
       },
       true, "Every run met every goal."},
      {"a rate that failed once",
       [](All& a, const StreamOutcome& s) {
         a.lines.Add(1, Good());
         a.lines.Add(2, s);
         a.lines.Add(2, Good());
       },
       false, "FAILED: 2 MB/s."},
      {"a run that never finished", [](All& a, const StreamOutcome&) { a.unbroken.Unfinished("binary 1 MB/s"); },
       false, "FAILED: binary 1 MB/s."},
      {"lines lost", [](All& a, const StreamOutcome&) { a.latency.Add("latency", {200, 150, 0.5, 1.5}); }, false,
       "FAILED: latency."},
      {"every kind failed",
       [](All& a, const StreamOutcome& s) {
         a.lines.Add(5, s);
         a.unbroken.Add("printable 2 MB/s", s);
         a.latency.Unfinished("latency");
         a.idle.Add("idle", {1.5});
       },
       false, "FAILED: 5 MB/s, printable 2 MB/s, latency, idle."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    All all;
    c.fill(all, stalled);
    const Overall o = all.Verdict();
    EXPECT_EQ(o.met, c.met);
    EXPECT_EQ(o.line, c.line);
  }
}

}  // namespace
