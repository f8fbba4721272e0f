// The simulated module's phonebooks and voice calls, driven through its
// pseudo-terminal by a plain client: what a real module lists, stores and
// answers to a dial.

#include <gtest/gtest.h>

#include "ModemSim.h"
#include "PhoneAnswers.h"
#include "PtyClient.h"

namespace {

using modemsim::CallOutcome;
using modemsim::ModemSim;
using modemsim::Scenario;

class Phone : public ::testing::Test {
 protected:
  void SetUp() override { Begin(Scenario::Default()); }
  void Begin(Scenario s) {
    sim = std::make_unique<ModemSim>(std::move(s));
    ASSERT_TRUE(sim->Start());
    client = std::make_unique<Client>(sim->SlavePath());
  }
  // A command and its answer up to the final result (the echo included).
  std::string Ask(const std::string& cmd, const std::string& until = "OK\r\n") {
    return client->Ask(cmd + "\r", until);
  }
  std::unique_ptr<ModemSim> sim;
  std::unique_ptr<Client> client;
};

TEST_F(Phone, TheSimPhonebookListsAsModulesWriteIt) {
  EXPECT_EQ(Ask("AT+CPBS?"), "AT+CPBS?\r\r\n+CPBS: \"SM\",7,250\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CPBR=?"), "AT+CPBR=?\r\r\n+CPBR: (1-250),40,14\r\n\r\nOK\r\n");
  // Names with a comma and with quotes inside their quotes, an empty name, a
  // service code; places without an entry are left out.
  EXPECT_EQ(Ask("AT+CPBR=1,250"),
            "AT+CPBR=1,250\r\r\n"
            "+CPBR: 1,\"+393331234567\",145,\"Mario Rossi\"\r\n"
            "+CPBR: 2,\"0612345678\",129,\"Office\"\r\n"
            "+CPBR: 3,\"+393401112223\",145,\"Rossi, Anna\"\r\n"
            "+CPBR: 4,\"*100#\",129,\"Credit\"\r\n"
            "+CPBR: 5,\"0698765432\",129,\"\"\r\n"
            "+CPBR: 7,\"+441632960123\",145,\"Bob \"Fixit\"\"\r\n"
            "+CPBR: 12,\"112\",129,\"Emergency\"\r\n"
            "\r\nOK\r\n");
  // A range without entries: the final result alone.
  EXPECT_EQ(Ask("AT+CPBR=20,30"), "AT+CPBR=20,30\r\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CPBR=0,300", "ERROR\r\n"), "AT+CPBR=0,300\r\r\nERROR\r\n");
}

TEST_F(Phone, EditsShowOnTheNextRead) {
  sim->UpdateState([](modemsim::SimState& st) { st.phonebooks["SM"].entries.clear(); });
  Ask("AT+CMEE=1");
  // No index: the first free place; an index: that place; the index alone
  // deletes it.
  EXPECT_EQ(Ask("AT+CPBW=,\"+391234\",145,\"First\""), "AT+CPBW=,\"+391234\",145,\"First\"\r\r\nOK\r\n");
  Ask("AT+CPBW=,\"5678\",129,\"Second\"");
  Ask("AT+CPBW=2,\"999\",129,\"Changed\"");
  EXPECT_EQ(Ask("AT+CPBR=1,250"),
            "AT+CPBR=1,250\r\r\n+CPBR: 1,\"+391234\",145,\"First\"\r\n+CPBR: 2,\"999\",129,\"Changed\"\r\n"
            "\r\nOK\r\n");
  Ask("AT+CPBW=1");
  EXPECT_EQ(Ask("AT+CPBR=1,250"), "AT+CPBR=1,250\r\r\n+CPBR: 2,\"999\",129,\"Changed\"\r\n\r\nOK\r\n");

  const struct {
    const char* command;
    const char* error;
  } refused[] = {
      {"AT+CPBW=251,\"1\",129,\"x\"", "+CME ERROR: 21"},        // beyond the storage
      {"AT+CPBW=,\"12a\",129,\"x\"", "+CME ERROR: 27"},         // not a dial string
      {"AT+CPBW=,\"1\",129,\"Fifteen chars!!\"", "+CME ERROR: 24"},  // name too long
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.command);
    const std::string error = std::string(r.error) + "\r\n";
    EXPECT_EQ(Ask(r.command, error), std::string(r.command) + "\r\r\n" + error);
  }
  // The last-dialled list is written by dialling only.
  Ask("AT+CPBS=\"LD\"");
  EXPECT_EQ(Ask("AT+CPBW=1,\"1\",129,\"x\"", "ERROR: 3\r\n"), "AT+CPBW=1,\"1\",129,\"x\"\r\r\n+CME ERROR: 3\r\n");
}

TEST_F(Phone, ACallIsAnsweredAtOnceAndEndsWithItsScriptedResult) {
  const struct {
    const char* number;
    CallOutcome outcome;
    const char* result;
  } cases[] = {
      {"0611111", {"NO CARRIER", 50}, "NO CARRIER"},
      {"0622222", {"BUSY", 50}, "BUSY"},
      {"+3933333", {"NO ANSWER", 50}, "NO ANSWER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    sim->UpdateState([&](modemsim::SimState& st) { st.callOutcomes[c.number] = c.outcome; });
    const std::string dial = std::string("ATD") + c.number + ";";
    EXPECT_EQ(Ask(dial), dial + "\r\r\nOK\r\n");
    EXPECT_EQ(client->Until(std::string(c.result) + "\r\n", 3000), std::string("\r\n") + c.result + "\r\n");
    EXPECT_TRUE(sim->State().calls.empty());
  }
  // The numbers dialled are the last-dialled list, the newest first.
  Ask("AT+CPBS=\"LD\"");
  EXPECT_EQ(Ask("AT+CPBR=?"), "AT+CPBR=?\r\r\n+CPBR: (1-10),40,14\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CPBR=1,10"),
            "AT+CPBR=1,10\r\r\n+CPBR: 1,\"+3933333\",145,\"\"\r\n+CPBR: 2,\"0622222\",129,\"\"\r\n"
            "+CPBR: 3,\"0611111\",129,\"\"\r\n\r\nOK\r\n");
}

TEST_F(Phone, AthEndsTheCallBeforeItsResult) {
  sim->UpdateState([](modemsim::SimState& st) { st.callOutcomes["*"] = {"NO CARRIER", 300}; });
  Ask("ATD0612345678;");
  ASSERT_EQ(sim->State().calls.size(), 1u);
  EXPECT_EQ(Ask("ATH"), "ATH\r\r\nOK\r\n");
  EXPECT_TRUE(sim->State().calls.empty());
  // Nothing comes after the hang-up.
  EXPECT_EQ(client->Until("NO CARRIER", 600).substr(0, 9), "<timeout>");
  // A call that is answered stays up until ATH.
  sim->UpdateState([](modemsim::SimState& st) { st.callOutcomes.clear(); });
  Ask("ATD*100#;");
  EXPECT_EQ(sim->State().calls.size(), 1u);
  EXPECT_EQ(sim->State().dialled, (std::vector<std::string>{"0612345678", "*100#"}));
}

TEST_F(Phone, DialModeOneAnswersWithTheResultInsteadOfOk) {
  EXPECT_EQ(Ask("AT#DIALMODE?"), "AT#DIALMODE?\r\r\n#DIALMODE: 0\r\n\r\nOK\r\n");
  Ask("AT#DIALMODE=1");
  sim->UpdateState([](modemsim::SimState& st) { st.callOutcomes["555"] = {"BUSY", 20}; });
  EXPECT_EQ(Ask("ATD555;", "BUSY\r\n"), "ATD555;\r\r\nBUSY\r\n");
  // Numeric result codes: BUSY is 7.
  Ask("ATV0", "ATV0\r0\r");
  Ask("AT#DIALMODE=0", "=0\r0\r");
  EXPECT_EQ(Ask("ATD555;", "7\r"), "ATD555;\r0\r7\r");
  // A dial string with separators is dialled without them; memory dialling
  // is not simulated.
  Ask("ATD 06-1234 (5);", ";\r0\r");
  EXPECT_EQ(sim->State().dialled.back(), "0612345");
  EXPECT_EQ(Ask("ATD>SM1;", "4\r"), "ATD>SM1;\r4\r");
}

// The service codes that change or unblock the PIN and the PIN2 run on the
// SIM as a module runs them: OK or a wrong password, no call, nothing in the
// last-dialled list.
TEST_F(Phone, PinServiceCodesRunOnTheSimAndDialNothing) {
  Ask("AT+CMEE=1");
  const std::string wrong = "\r\n+CME ERROR: 16\r\n";
  const struct {
    const char* dial;
    const char* until;  // the final result
  } steps[] = {
      {"ATD**04*9999*4321*4321#", "ERROR: 16\r\n"},  // a wrong old PIN
      {"ATD**04*1234*4321*4320#", "ERROR: 16\r\n"},  // the new ones differ
      {"ATD**04*1234*4321*4321#", "OK\r\n"},
      {"ATD**042*5678*2468*2468#;", "OK\r\n"},
      {"ATD**052*00000000*1357*1357#", "ERROR: 16\r\n"},
      {"ATD**052*87654321*1357*1357#", "OK\r\n"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.dial);
    const std::string answer = Ask(s.dial, s.until);
    EXPECT_EQ(answer, std::string(s.dial) + "\r" + (std::string(s.until) == "OK\r\n" ? "\r\nOK\r\n" : wrong));
  }
  EXPECT_EQ(sim->State().pin, "4321");
  EXPECT_EQ(sim->State().pin2, "1357");
  EXPECT_EQ(sim->State().pinAttempts, 3);
  // Three wrong PINs block it; the PUK unblocks it with a new PIN.
  for (int i = 0; i < 3; ++i) Ask("ATD**04*0000*1111*1111#", "ERROR: 16\r\n");
  EXPECT_EQ(sim->State().sim, "SIM PUK");
  EXPECT_EQ(Ask("ATD**04*4321*1111*1111#", "ERROR: 12\r\n"), "ATD**04*4321*1111*1111#\r\r\n+CME ERROR: 12\r\n");
  Ask("ATD**05*12345678*8642*8642#");
  EXPECT_EQ(sim->State().sim, "READY");
  EXPECT_EQ(sim->State().pin, "8642");
  EXPECT_TRUE(sim->State().dialled.empty());
  EXPECT_TRUE(sim->State().calls.empty());
}

// Call barring dialled with its password runs with the network: OK or a
// wrong password, no call, nothing in the last-dialled list.
TEST_F(Phone, BarringServiceCodesDialNothing) {
  Ask("AT+CMEE=1");
  const struct {
    const char* dial;
    const char* until;
  } steps[] = {
      {"ATD*33*1111#", "ERROR: 16\r\n"},
      {"ATD*33*0000#", "OK\r\n"},
      {"ATD#351*0000*11#", "OK\r\n"},
      {"ATD*#33#", "OK\r\n"},
      {"ATD**03*330*1111*6868*6868#", "ERROR: 16\r\n"},
      {"ATD**03*330*0000*6868*6867#", "ERROR: 16\r\n"},
      {"ATD**03*330*0000*6868*6868#", "OK\r\n"},
      {"ATD#33*0000#", "ERROR: 16\r\n"},
      {"ATD**03**6868*6969*6969#", "OK\r\n"},
      {"ATD#33*6969#", "OK\r\n"},
      // The change registered with one star.
      {"ATD*03*330*6969*7070*7070#", "OK\r\n"},
      {"ATD*03**7070*6969*6969#", "OK\r\n"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.dial);
    const std::string answer = Ask(step.dial, step.until);
    EXPECT_NE(answer.find(step.until), std::string::npos) << answer;
  }
  EXPECT_EQ(sim->State().barringPassword, "6969");
  EXPECT_TRUE(sim->State().dialled.empty());
  EXPECT_TRUE(sim->State().calls.empty());
}

// A line of several commands runs each in turn, a dial after a ';' too;
// the first that fails ends the line with its result.
TEST_F(Phone, ACommandLineOfSeveralCommandsRunsEachInTurn) {
  EXPECT_EQ(Ask("AT+CMEE=2;D**04*1234*4321*4321#"), "AT+CMEE=2;D**04*1234*4321*4321#\r\r\nOK\r\n");
  EXPECT_EQ(sim->State().cmee, 2);
  EXPECT_EQ(sim->State().pin, "4321");
  EXPECT_EQ(Ask("ATE1;D*33*0000#"), "ATE1;D*33*0000#\r\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CREG=2;+CREG?"), "AT+CREG=2;+CREG?\r\r\n+CREG: 2,1,\"1A2B\",\"01C3D4E5\",7\r\n\r\nOK\r\n");
  EXPECT_EQ(Ask("AT+CREG=0;D#331*1111#;+CREG=1", "password\r\n"),
            "AT+CREG=0;D#331*1111#;+CREG=1\r\r\n+CME ERROR: incorrect password\r\n");
  EXPECT_EQ(sim->State().cregMode, 0);
  EXPECT_TRUE(sim->State().dialled.empty());
  EXPECT_TRUE(sim->State().calls.empty());
}

TEST(PhoneScenario, CallEntriesOfAScenarioFile) {
  Scenario s = Scenario::Default();
  std::string error;
  ASSERT_TRUE(s.Parse("call * NO ANSWER 2000\ncall 555 BUSY\ncall 112 answer\ndialmode 1\n", &error)) << error;
  EXPECT_EQ(s.state.callOutcomes["*"].result, "NO ANSWER");
  EXPECT_EQ(s.state.callOutcomes["*"].afterMs, 2000);
  EXPECT_EQ(s.state.callOutcomes["555"].result, "BUSY");
  EXPECT_EQ(s.state.callOutcomes["112"].result, "");
  EXPECT_EQ(s.state.dialMode, 1);
  EXPECT_FALSE(s.Parse("call * RINGING 10\n", &error));
}

TEST_F(Phone, TheSimMustBeReady) {
  sim->UpdateState([](modemsim::SimState& st) { st.sim = "SIM PIN"; });
  Ask("AT+CMEE=1");
  EXPECT_EQ(Ask("AT+CPBR=1,10", "\r\n+CME ERROR: 11\r\n"), "AT+CPBR=1,10\r\r\n+CME ERROR: 11\r\n");
  EXPECT_EQ(Ask("ATD123;", "\r\n+CME ERROR: 11\r\n"), "ATD123;\r\r\n+CME ERROR: 11\r\n");
}

}  // namespace

namespace {

// A module that starts on its own storages ("ME"), as many do: what the
// program must give back after it changed them.
TEST(PhoneStorages, AScenarioSetsTheStartingStorages) {
  Scenario s = Scenario::Default();
  ASSERT_TRUE(s.Parse("cpbs me\ncpms ME ME\n"));
  ModemSim sim(std::move(s));
  ASSERT_TRUE(sim.Start());
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT+CPBS?\r", "OK\r\n"), "AT+CPBS?\r\r\n+CPBS: \"ME\",0,250\r\n\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CPMS?\r", "OK\r\n"),
            "AT+CPMS?\r\r\n+CPMS: \"ME\",0,100,\"ME\",0,100,\"SM\",8,50\r\n\r\nOK\r\n");
  // Changed and given back, as the program does.
  c.Ask("AT+CPBS=\"LD\"\r", "OK\r\n");
  EXPECT_EQ(c.Ask("AT+CPBS=\"ME\"\r", "OK\r\n"), "AT+CPBS=\"ME\"\r\r\nOK\r\n");
  EXPECT_EQ(sim.State().cpbs, "ME");

  struct Case {
    const char* text;
    const char* error;
  };
  const Case bad[] = {
      {"cpbs FD", "line 1: cpbs takes SM, LD or ME"},
      {"cpms", "line 1: cpms takes one to three memories"},
      {"cpms SM SM SM SM", "line 1: cpms takes one to three memories"},
      {"cpms SM LD", "line 1: cpms takes SM or ME"},
  };
  for (const Case& b : bad) {
    Scenario t;
    std::string error;
    EXPECT_FALSE(t.Parse(b.text, &error)) << b.text;
    EXPECT_EQ(error, b.error);
  }
}

}  // namespace
