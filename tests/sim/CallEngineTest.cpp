// The dial worker against a scripted module with instant time-outs: a call
// answered and ended by the far end, hung up with and without an answer, a
// list wanted during the call, a second number, a SIM failure, each failure
// result, a lost channel and the cycle limit; the signals and the thread
// that owns the worker.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "CallEngine.h"
#include "FakeLink.h"

namespace {

// What the worker told its window, in order: "answered", "state <code>
// <detail> <text>".
struct Report : ICallReport {
  std::vector<std::string> events;
  std::function<void()> onAnswered;
  void CallAnswered() override {
    events.push_back("answered");
    if (onAnswered) onAnswered();
  }
  void CallGoesOn(const CallReport& r) override {
    events.push_back("goes on " + std::to_string(r.code) + " " + std::to_string(r.detail) + " " + r.text);
  }
  void CallState(const CallReport& r) override {
    events.push_back("state " + std::to_string(r.code) + " " + std::to_string(r.detail) + " " + r.text);
  }
};

// A module with echo: each command gets its answer after 5 ms; a dial may
// end later with a result of its own.
struct CallModule {
  bool numeric = false;
  std::string dialAnswer = "OK";  // to ATD...;  empty: nothing
  std::string later;              // then, after laterMs
  uint64_t laterMs = 3000;
  bool athAnswered = true;
  std::string cpin = "READY";
  std::string cpinResult = "OK";  // "ERROR": refused, no +CPIN line
  uint64_t cpinMs = 5;
  // Raw answers (echo included) to a command as written, before the rest.
  std::map<std::string, std::vector<Chunk>> raw;

  std::string Result(const std::string& verbose) const {
    if (!numeric) return "\r\n" + verbose + "\r\n";
    static const std::map<std::string, std::string> codes = {
        {"OK", "0"}, {"NO CARRIER", "3"}, {"ERROR", "4"}, {"NO DIALTONE", "6"}, {"BUSY", "7"}, {"NO ANSWER", "8"}};
    auto it = codes.find(verbose);
    return it == codes.end() ? verbose + "\r\n" : it->second + "\r";
  }
  std::vector<Chunk> operator()(const std::string& w) const {
    if (auto it = raw.find(w); it != raw.end()) return it->second;
    if (w.rfind("ATD", 0) == 0) {
      std::vector<Chunk> out{{5, w + (dialAnswer.empty() ? "" : Result(dialAnswer))}};
      if (!later.empty()) out.push_back({laterMs, Result(later)});
      return out;
    }
    if (w == "ATH\r") return {{5, w + (athAnswered ? Result("OK") : "")}};
    if (w == "AT+CPIN?\r" && cpinResult != "OK") return {{5, w}, {cpinMs, Result(cpinResult)}};
    if (w == "AT+CPIN?\r")
      return {{5, w}, {cpinMs, (numeric ? "+CPIN: " + cpin + "\r\n" : "\r\n+CPIN: " + cpin + "\r\n") + Result("OK")}};
    return {{5, w + Result("ERROR")}};
  }
};

class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    link = std::make_shared<FakeLink>();
    link->responder = [this](const std::string& w) { return module(w); };
    signals = std::make_shared<CallSignals>();
  }
  void Run(const std::string& number = "0612345678") {
    DialWorker(DialJob{number, link, signals, module.numeric}, report);
  }
  std::shared_ptr<FakeLink> link;
  std::shared_ptr<CallSignals> signals;
  CallModule module;
  Report report;
};

TEST_F(Worker, AnsweredThenTheFarEndHangsUp) {
  module.later = "NO CARRIER";
  Run();
  EXPECT_EQ(report.events, (std::vector<std::string>{"answered", "state 0 0 "}));
  EXPECT_EQ(link->written, std::vector<std::string>{"ATD0612345678;\r"});
  // Seen as it came, not at the end of a cycle.
  EXPECT_LT(link->now, 3000u + 100u);
}

TEST_F(Worker, TheOkAndTheEndInOneReadAreBothTaken) {
  module.later = "NO CARRIER";
  module.laterMs = 5;  // arrives with the OK
  Run();
  EXPECT_EQ(report.events, (std::vector<std::string>{"answered", "state 0 0 "}));
}

TEST_F(Worker, HangUpAnsweredAndNot) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered);
    SetUp();
    module.athAnswered = answered;
    report.events.clear();
    report.onAnswered = [this] { signals->HangUp(); };
    Run();
    EXPECT_EQ(report.events, (std::vector<std::string>{"answered", answered ? "state 1 0 " : "state 3 0 "}));
    EXPECT_EQ(Commands(*link), (std::vector<std::string>{"ATD0612345678;", "ATH"}));
    // The request cuts the watch short; an unanswered ATH waits its 5000 ms.
    EXPECT_LT(link->now, answered ? 500u : 5500u);
    EXPECT_GE(link->now, answered ? 0u : 5000u);
  }
}

// The hang-up's result is the one after the echo of ATH: a late OK of the
// dial ahead of it is no word that the call ended, a late error no refusal;
// a call's end or RING ahead of it changes nothing. At every cut.
TEST_F(Worker, TheHangUpsResultAfterItsOwnEchoAtEveryCut) {
  const std::string echo = "ATH\r";
  const struct {
    const char* why;
    std::string ahead, answer;
    const char* state;
  } cases[] = {
      {"a late OK before a refusal", "\r\nOK\r\n", "\r\n+CME ERROR: 3\r\n", "state 3 0 "},
      {"a late error before the OK", "\r\nERROR\r\n", "\r\nOK\r\n", "state 1 0 "},
      {"NO CARRIER before the OK", "\r\nNO CARRIER\r\n", "\r\nOK\r\n", "state 1 0 "},
      {"RING before the OK", "\r\nRING\r\n", "\r\nOK\r\n", "state 1 0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    ForEveryCut(echo, c.ahead + echo, c.answer, [&](const FakeLink::Responder& ath) {
      SetUp();
      link->responder = [&](const std::string& w) { return w == echo ? ath(w) : module(w); };
      report.events.clear();
      report.onAnswered = [this] { signals->HangUp(); };
      Run();
      EXPECT_EQ(report.events, (std::vector<std::string>{"answered", c.state}));
      EXPECT_EQ(Commands(*link), (std::vector<std::string>{"ATD0612345678;", "ATH"}));
      EXPECT_LT(link->now, 1000u);
    });
  }
}

TEST_F(Worker, ListWantedDuringTheCall) {
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered);
    SetUp();
    module.athAnswered = answered;
    report.events.clear();
    report.onAnswered = [this] { signals->ListHangUp(); };
    Run();
    EXPECT_EQ(report.events, (std::vector<std::string>{"answered", answered ? "state 2 0 " : "state 4 0 "}));
    EXPECT_EQ(Commands(*link), (std::vector<std::string>{"ATD0612345678;", "ATH"}));
  }
}

TEST_F(Worker, ASecondNumberIsDialledWithoutHangingUpAfterTheSimCheck) {
  int answers = 0;
  report.onAnswered = [&] {
    if (++answers == 1)
      signals->HandOver("0698765");
    else
      signals->HangUp();
  };
  Run();
  EXPECT_EQ(report.events, (std::vector<std::string>{"answered", "answered", "state 1 0 "}));
  EXPECT_EQ(Commands(*link), (std::vector<std::string>{"ATD0612345678;", "AT+CPIN?", "ATD0698765;", "ATH"}));
  EXPECT_FALSE(signals->NewNumber());
}

// A further number that is not dialled (its SIM check fails or runs out of
// time, the module refuses its dial) or whose call ends leaves the call that
// is up to the worker: it ended the worker, and the call stayed up with
// nothing left to hang it up. Here the worker hangs it up at its cycle limit.
TEST_F(Worker, AFurtherNumberThatFailsLeavesTheCallUpAndTheWorkersToEnd) {
  const std::string second = "ATD0698765;\r";
  const struct {
    const char* name;
    std::function<void(CallModule&)> module;
    std::vector<std::string> events;
    std::vector<std::string> commands;
  } cases[] = {
      {"SIM PIN", [](CallModule& m) { m.cpin = "SIM PIN"; },
       {"answered", "goes on 6 -5 ", "state 1 0 "}, {"ATD0612345678;", "AT+CPIN?", "ATH"}},
      {"check refused", [](CallModule& m) { m.cpinResult = "ERROR"; },
       {"answered", "goes on 6 -4 ", "state 1 0 "}, {"ATD0612345678;", "AT+CPIN?", "ATH"}},
      // The check waits 2000 ms; its late answer is no dial's "OK" ...
      {"check answered late", [](CallModule& m) { m.cpinMs = 2200; },
       {"answered", "goes on 6 -3 ", "state 1 0 "}, {"ATD0612345678;", "AT+CPIN?", "ATH"}},
      // ... and its late refusal ends no call.
      {"check refused late",
       [](CallModule& m) {
         m.cpinResult = "ERROR";
         m.cpinMs = 2200;
       },
       {"answered", "goes on 6 -3 ", "state 1 0 "}, {"ATD0612345678;", "AT+CPIN?", "ATH"}},
      {"dial refused", [&](CallModule& m) { m.raw[second] = {{5, second + "\r\n+CME ERROR: 3\r\n"}}; },
       {"answered", "goes on 5 0 +CME ERROR: 3", "state 1 0 "},
       {"ATD0612345678;", "AT+CPIN?", "ATD0698765;", "ATH"}},
      {"second call busy",
       [&](CallModule& m) { m.raw[second] = {{5, second + "\r\nOK\r\n"}, {1000, "\r\nBUSY\r\n"}}; },
       {"answered", "answered", "goes on 5 0 BUSY", "state 1 0 "},
       {"ATD0612345678;", "AT+CPIN?", "ATD0698765;", "ATH"}},
      // The first call ends with the second up; then the second ends.
      {"first call ends first",
       [&](CallModule& m) {
         m.later = "NO CARRIER";
         m.raw[second] = {{5, second + "\r\nOK\r\n"}, {6000, "\r\nNO CARRIER\r\n"}};
       },
       {"answered", "answered", "goes on 0 0 ", "state 0 0 "}, {"ATD0612345678;", "AT+CPIN?", "ATD0698765;"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    module = CallModule{};
    c.module(module);
    report.events.clear();
    int answers = 0;
    report.onAnswered = [&] {
      if (++answers == 1) signals->HandOver("0698765");
    };
    Run();
    EXPECT_EQ(report.events, c.events);
    EXPECT_EQ(Commands(*link), c.commands);
    EXPECT_FALSE(signals->NewNumber());
  }
}

TEST_F(Worker, EachFailureResultEndsTheCallWithItsText) {
  const struct {
    const char* dial;   // the answer to ATD
    const char* later;  // then
    bool numeric;
    const char* text;
  } cases[] = {
      {"OK", "BUSY", false, "BUSY"},
      {"OK", "NO ANSWER", false, "NO ANSWER"},
      {"", "NO DIALTONE", false, "NO DIALTONE"},
      {"ERROR", "", false, "ERROR"},
      {"+CME ERROR: 30", "", false, "+CME ERROR: 30"},
      {"+CME ERROR: no network service", "", false, "+CME ERROR: no network service"},
      // Numeric result codes: 7 BUSY, 8 NO ANSWER, 4 ERROR.
      {"OK", "BUSY", true, "BUSY"},
      {"", "NO ANSWER", true, "NO ANSWER"},
      {"ERROR", "", true, "ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.later) + c.dial + (c.numeric ? " numeric" : ""));
    SetUp();
    report.events.clear();
    module.numeric = c.numeric;
    module.dialAnswer = c.dial;
    module.later = c.later;
    Run();
    ASSERT_FALSE(report.events.empty());
    EXPECT_EQ(report.events.back(), std::string("state 5 0 ") + c.text);
    EXPECT_EQ(link->written.size(), 1u);  // no hang-up needed
    EXPECT_LT(link->now, 3200u);          // not minutes of cycles
  }
}

TEST_F(Worker, NumericResultsEndTheCallToo) {
  module.numeric = true;
  module.later = "NO CARRIER";
  Run();
  EXPECT_EQ(report.events, (std::vector<std::string>{"answered", "state 0 0 "}));
}

TEST_F(Worker, TheChannelClosingEndsTheCallAtOnce) {
  report.onAnswered = [this] { link->open = false; };
  Run();
  EXPECT_EQ(report.events, (std::vector<std::string>{"answered", "state 3 0 "}));
  EXPECT_LT(link->now, 500u);
}

TEST_F(Worker, AfterTheLastCycleTheWorkerHangsUp) {
  // A module that never says how the call goes.
  module.dialAnswer = "";
  Run();
  EXPECT_EQ(report.events, (std::vector<std::string>{"state 1 0 "}));
  EXPECT_EQ(Commands(*link), (std::vector<std::string>{"ATD0612345678;", "ATH"}));
  EXPECT_GE(link->now, uint64_t{kDialCycles} * (kCallWatchMs + kCallPauseMs));
}

TEST(CallSignals, AHandedOverNumberIsSwappedOutWhole) {
  CallSignals s;
  EXPECT_FALSE(s.Pending());
  s.HandOver("111");
  s.HandOver("222");  // not yet dialled: replaced
  EXPECT_TRUE(s.NewNumber());
  EXPECT_TRUE(s.Pending());
  EXPECT_EQ(s.TakeNumber(), "222");
  EXPECT_FALSE(s.NewNumber());
  EXPECT_EQ(s.TakeNumber(), "");
  // Handed over after the take: a new one, not lost.
  s.HandOver("333");
  EXPECT_TRUE(s.NewNumber());
  s.HangUp();
  EXPECT_TRUE(s.TakeHangUp());
  EXPECT_FALSE(s.TakeHangUp());  // auto-reset
  s.ListHangUp();
  s.Clear();
  EXPECT_FALSE(s.Pending());
  EXPECT_FALSE(s.TakeListHangUp());
  EXPECT_EQ(s.TakeNumber(), "");
}

TEST(DialThread, HungUpAndJoined) {
  auto link = std::make_shared<FakeLink>();
  CallModule module;
  link->responder = [&](const std::string& w) { return module(w); };
  auto signals = std::make_shared<CallSignals>();
  auto report = std::make_shared<Report>();
  {
    CDialThread thread;
    ASSERT_TRUE(thread.Start(DialJob{"123", link, signals, false}, report));
    EXPECT_TRUE(thread.Running());
    EXPECT_FALSE(thread.Start(DialJob{"456", link, signals, false}, report));
    signals->HangUp();
    EXPECT_TRUE(thread.WaitEnded(10000));
    EXPECT_FALSE(thread.Running());
  }
  EXPECT_EQ(report->events.back(), "state 1 0 ");
  EXPECT_EQ(Commands(*link), (std::vector<std::string>{"ATD123;", "ATH"}));

  // A worker still running when its owner goes is hung up and joined.
  auto link2 = std::make_shared<FakeLink>();
  link2->responder = [&](const std::string& w) { return module(w); };
  auto report2 = std::make_shared<Report>();
  {
    CDialThread thread;
    ASSERT_TRUE(thread.Start(DialJob{"789", link2, std::make_shared<CallSignals>(), false}, report2));
  }
  EXPECT_EQ(report2->events.back(), "state 1 0 ");
  EXPECT_EQ(link2->written.back(), "ATH\r");
}

}  // namespace
