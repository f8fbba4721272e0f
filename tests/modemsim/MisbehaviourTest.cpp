// The simulated module misbehaving as modules on a bench do: unsolicited
// lines at random moments, answers cut at random bytes, reboots, hang-ups
// and a re-plug under a stable path.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ModemSim.h"
#include "PtyClient.h"

namespace {

using modemsim::ModemSim;
using modemsim::Scenario;

// Checks the module's deliberate faults: split answers, unsolicited lines, reboots, hang-ups with
// a re-plug, and a password login. Most tests set the fault in a scenario, move that into a
// module, start it and talk to it through a client. What the client reads is checked against the
// module's own counters and its record of sent bytes. The module acts at its own times, so tests
// wait for a text, a drained line or a condition before they compare.
std::string LinkTarget(const std::string& link) {
  // With an error code the call does not throw: a missing link yields an empty string, and the
  // caller's comparison fails with both values shown.
  std::error_code ec;
  return std::filesystem::read_symlink(link, ec).string();
}

// The process id keeps test programs running side by side off each other's links; within one
// program the callers must pass different names.
std::string TempLink(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string(name) + "-" + std::to_string(getpid())))
      .string();
}

// Polls a condition that the module changes in its own time. The condition is tested before the
// clock, so one that already holds returns at once, and even a limit of 0 ms gives it one try.
template <class F>
bool Eventually(F done, int ms = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(ModemSimMisbehaviour, EntriesAndTheirErrors) {
  Scenario s;
  // This scenario is only parsed and never given to a module, so its long reboot and unplug times
  // cost the test nothing.
  ASSERT_TRUE(s.Parse("seed 42\n"
                      "unsolicited 100 900 RING | +CREG: 1 | +CMTI: \"SM\",3\n"
                      "split 30\n"
                      "reboot 1500 +SYSREADY\n"
                      "reboot-every 60000 120000\n"
                      "unplug-every 30000 90000 500\n"
                      "link /tmp/modem0\n"
                      "login AT#LOGIN atlas-77\n"));
  EXPECT_EQ(s.seed, 42u);
  // The bars separate the lines and the blanks around them are dropped, while the quotes and the
  // comma inside +CMTI stay.
  EXPECT_EQ(s.unsolicited, (std::vector<std::string>{"RING", "+CREG: 1", "+CMTI: \"SM\",3"}));
  EXPECT_EQ(s.unsolicitedMinMs, 100);
  EXPECT_EQ(s.unsolicitedMaxMs, 900);
  EXPECT_EQ(s.splitMaxGapMs, 30);
  EXPECT_EQ(s.rebootSilenceMs, 1500);
  EXPECT_EQ(s.rebootBanner, "+SYSREADY");
  EXPECT_EQ(s.rebootEveryMinMs, 60000);
  EXPECT_EQ(s.rebootEveryMaxMs, 120000);
  EXPECT_EQ(s.unplugEveryMinMs, 30000);
  EXPECT_EQ(s.unplugEveryMaxMs, 90000);
  EXPECT_EQ(s.replugAfterMs, 500);
  EXPECT_EQ(s.linkPath, "/tmp/modem0");
  EXPECT_EQ(s.loginCommand, "AT#LOGIN");
  EXPECT_EQ(s.loginPassword, "atlas-77");

  struct Case { const char* text; const char* error; };
  // Covers a minimum above the maximum, a bar with no text, a word for a number, missing
  // arguments, a range of 0 to 0, and a last login word other than echo.
  const Case bad[] = {
      {"unsolicited 900 100 RING", "line 1: unsolicited takes min-ms max-ms line | line ..."},
      {"unsolicited 10 20 |", "line 1: unsolicited takes at least one line"},
      {"split soon", "line 1: split takes the longest gap in milliseconds"},
      {"reboot", "line 1: reboot takes silence-ms [banner]"},
      {"unplug-every 10", "line 1: unplug-every takes min-ms max-ms [replug-after-ms]"},
      {"reboot-every 0 0", "line 1: reboot-every takes min-ms max-ms"},
      {"login AT#LOGIN", "line 1: login takes a command, a password and optionally echo"},
      {"login AT#LOGIN pw loud", "line 1: login takes a command, a password and optionally echo"},
  };
  for (const Case& c : bad) {
    // A new scenario and error text for each case keep one failure from colouring the next.
    Scenario t;
    std::string error;
    EXPECT_FALSE(t.Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// Cut answers still arrive whole and in order; the same seed cuts the same
// way, so a failing run repeats.
TEST(ModemSimMisbehaviour, SplitAnswersArriveWholeAndRepeatWithTheSeed) {
  auto run = [](uint64_t seed) {
    Scenario s = Scenario::Default();
    s.seed = seed;
    s.splitMaxGapMs = 3;
    ModemSim sim(std::move(s));
    // The ASSERT macros return without a value, which a lambda that returns a count cannot do, so
    // this check is an EXPECT.
    EXPECT_TRUE(sim.Start());
    Client c(sim.SlavePath());
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(c.Ask("AT+CGMI\r"), "AT+CGMI\r\r\nZarel\r\n\r\nOK\r\n");
    // Without this the test would also pass if no answer had been cut at all.
    EXPECT_GT(sim.Misbehaviour().splits, 0);
    return sim.Misbehaviour().splits;
  };
  // Each call builds its own module, so the order in which the two run does not matter. The number
  // of cuts is compared, not their places.
  EXPECT_EQ(run(7), run(7));
}

TEST(ModemSimMisbehaviour, UnsolicitedLinesComeUntilSwitchedOff) {
  Scenario s = Scenario::Default();
  s.unsolicited = {"RING", "+CREG: 1"};
  s.unsolicitedMinMs = 1;
  s.unsolicitedMaxMs = 5;
  ModemSim sim(std::move(s));
  ASSERT_TRUE(sim.Start());
  Client c(sim.SlavePath());
  // The line to come first is not fixed, so only arrival is checked. A +CREG line swallowed while
  // waiting for RING does no harm, since more keep coming.
  EXPECT_NE(c.Until("\r\nRING\r\n"), "<timeout>");
  EXPECT_NE(c.Until("\r\n+CREG: 1\r\n"), "<timeout>");
  sim.SetUnsolicited(false);
  // Lines queued before the switch-off must leave first; otherwise they would land after the mark
  // taken below and spoil the comparison.
  ASSERT_TRUE(sim.WaitSent(2000));
  const int told = sim.Misbehaviour().unsolicited;
  const size_t before = sim.SentSize();
  // Several answers later nothing came in between.
  for (int i = 0; i < 5; ++i) c.Ask("AT\r");
  EXPECT_EQ(sim.Misbehaviour().unsolicited, told);
  std::string five;
  for (int i = 0; i < 5; ++i) five += "AT\r\r\nOK\r\n";
  // Compares the module's own record, because the client's first reads may still hold unsolicited
  // lines that arrived earlier.
  EXPECT_EQ(sim.Sent().substr(before), five);
}

// A reboot forgets what was set, hears nothing while it starts, then says
// it is up.
TEST(ModemSimMisbehaviour, RebootIsSilenceThenTheBanner) {
  Scenario s = Scenario::Default();
  s.rebootSilenceMs = 300;
  ModemSim sim(std::move(s));
  ASSERT_TRUE(sim.Start());
  Client c(sim.SlavePath());
  // Gives the reboot something to forget. The command is still echoed, as echo goes off only after
  // it.
  EXPECT_EQ(c.Ask("ATE0\r"), "ATE0\r\r\nOK\r\n");
  sim.Reboot();
  EXPECT_TRUE(sim.Rebooting());
  c.Send("AT\r");  // lost in the reboot
  // The text read up to the banner must be the banner alone, so this also shows that the lost AT
  // was neither echoed nor answered.
  EXPECT_EQ(c.Until("\r\nRDY\r\n"), "\r\nRDY\r\n");
  EXPECT_FALSE(sim.Rebooting());
  EXPECT_EQ(c.Ask("AT\r"), "AT\r\r\nOK\r\n");  // echo is on again
  EXPECT_EQ(sim.Misbehaviour().reboots, 1);
}

// The cable pulled and put back: the old line hangs up, a new one comes,
// and the stable path follows it.
TEST(ModemSimMisbehaviour, ReplugMovesTheStablePath) {
  const std::string link = TempLink("modemsim-link");
  ModemSim sim;
  ASSERT_TRUE(sim.Start());
  std::string error;
  ASSERT_TRUE(sim.SetLinkPath(link, &error)) << error;
  const std::string first = sim.SlavePath();
  EXPECT_EQ(LinkTarget(link), first);
  {
    // The inner block closes this client before the line is pulled, so the later one opens the
    // link afresh.
    Client c(link);
    EXPECT_EQ(c.Ask("AT\r"), "AT\r\r\nOK\r\n");
    EXPECT_EQ(sim.Sent(), "AT\r\r\nOK\r\n");
  }
  sim.CloseLine();
  EXPECT_FALSE(sim.LineUp());
  ASSERT_TRUE(sim.Replug(&error)) << error;
  EXPECT_TRUE(sim.LineUp());
  EXPECT_EQ(sim.Plug(), 1);
  // The record of sent bytes starts again with the new line; it held the AT exchange before.
  EXPECT_EQ(sim.Sent(), "");
  // Compared with the current path, not with a changed one, since the system may hand out the same
  // terminal number again.
  EXPECT_EQ(LinkTarget(link), sim.SlavePath());
  Client c(link);
  EXPECT_EQ(c.Ask("AT+CGMI\r"), "AT+CGMI\r\r\nZarel\r\n\r\nOK\r\n");
  // Stopped by hand so that the link's removal can be checked while the module object still
  // exists.
  sim.Stop();
  EXPECT_FALSE(std::filesystem::is_symlink(link));  // gone with the module
}

// With unplug-every the module does it by itself.
TEST(ModemSimMisbehaviour, RandomUnplugHangsUpAndComesBack) {
  const std::string link = TempLink("modemsim-unplug");
  Scenario s = Scenario::Default();
  s.unplugEveryMinMs = 20;
  s.unplugEveryMaxMs = 40;
  s.replugAfterMs = 10;
  s.linkPath = link;
  ModemSim sim(std::move(s));
  ASSERT_TRUE(sim.Start());
  const std::string first = sim.SlavePath();
  ASSERT_TRUE(Eventually([&] { return sim.Misbehaviour().replugs >= 1; }));
  EXPECT_GE(sim.Misbehaviour().unplugs, 1);
  // Unplugging goes on every 20 to 40 ms, so the line may be down again by now; the link is
  // compared once it is up.
  ASSERT_TRUE(Eventually([&] { return sim.LineUp(); }));
  EXPECT_EQ(LinkTarget(link), sim.SlavePath());
}

TEST(ModemSimMisbehaviour, LoginAsksForThePasswordAndDoesNotEchoIt) {
  Scenario s = Scenario::Default();
  s.loginCommand = "AT#LOGIN";
  s.loginPassword = "atlas-77";
  ModemSim sim(std::move(s));
  ASSERT_TRUE(sim.Start());
  Client c(sim.SlavePath());
  // No OK follows the password request, so the wait must end on the request itself.
  EXPECT_EQ(c.Ask("AT#LOGIN\r", "Password:\r\n"), "AT#LOGIN\r\r\nPassword:\r\n");
  EXPECT_EQ(c.Ask("atlas-77\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT#LOGIN\r", "Password:\r\n"), "AT#LOGIN\r\r\nPassword:\r\n");
  EXPECT_EQ(c.Ask("wrong\r", "ERROR\r\n"), "\r\nERROR\r\n");
  // Searches everything sent in the session, so an echo at either login would show.
  EXPECT_EQ(sim.Sent().find("atlas"), std::string::npos);
}

// With "echo" the reply is echoed before its answer, as a command is.
TEST(ModemSimMisbehaviour, LoginEchoesThePasswordWhenAsked) {
  Scenario s = Scenario::Default();
  std::string error;
  ASSERT_TRUE(s.Parse("login AT#LOGIN atlas-77 echo\n", &error)) << error;
  // Must come before the move below, after which the scenario's contents can no longer be relied
  // on.
  EXPECT_TRUE(s.loginEcho);
  ModemSim sim(std::move(s));
  ASSERT_TRUE(sim.Start());
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT#LOGIN\r", "Password:\r\n"), "AT#LOGIN\r\r\nPassword:\r\n");
  // The reply comes back with its carriage return, then the usual answer, where the login without
  // echo gave only the answer.
  EXPECT_EQ(c.Ask("atlas-77\r"), "atlas-77\r\r\nOK\r\n");
}

}  // namespace
