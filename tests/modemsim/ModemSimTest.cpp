// The simulated module, driven through its pseudo-terminal by a plain client.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "AtArgs.h"
#include "ModemSim.h"
#include "PtyClient.h"
#include "Scenarios.h"

namespace {

using modemsim::ModemSim;
using modemsim::Reply;
using modemsim::Scenario;

TEST(ModemSimScenario, TextFormEntriesAndErrors) {
  Scenario s;
  ASSERT_TRUE(s.Parse("# a module\n"
                      "echo off\nverbose off\ncmee 2\nsim SIM PIN\npin 4321\n"
                      "delay 5\nchunk 4 1\n"
                      "AT+CGMI => Acme\\nsecond line\n"
                      "AT+FOO => +CME ERROR: 10\n"
                      "AT+SLOW => late ;; delay=30 chunk=2 gap=1\n"
                      "silent AT+CSQ\n"));
  EXPECT_FALSE(s.state.echo);
  EXPECT_FALSE(s.state.verbose);
  EXPECT_EQ(s.state.cmee, 2);
  EXPECT_EQ(s.state.sim, "SIM PIN");
  EXPECT_EQ(s.state.pin, "4321");
  EXPECT_EQ(s.delayMs, 5);
  EXPECT_EQ(s.chunkSize, 4);
  EXPECT_EQ(s.chunkGapMs, 1);

  struct Case { const char* text; const char* error; };
  const Case bad[] = {
      {"echo maybe", "line 1: echo takes on or off"},
      {"\n=> OK", "line 2: no command before =>"},
      {"AT => OK ;; speed=3", "line 1: unknown option speed"},
      {"AT => OK ;; delay=x", "line 1: bad option delay=x"},
      {"sim LOCKED", "line 1: sim takes READY, SIM PIN, SIM PUK or NOT INSERTED"},
      {"frobnicate", "line 1: unknown entry frobnicate"},
  };
  for (const Case& c : bad) {
    Scenario t;
    std::string error;
    EXPECT_FALSE(t.Parse(c.text, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// What a newcomer copies: the scenario file of the README, and every
// ready-made module.
TEST(ModemSimScenario, ReadmeExampleAndNamedScenariosLoad) {
  std::ifstream in(modemsim::ScenarioFolder() + "/../README.md");
  ASSERT_TRUE(in) << "tools/modemsim/README.md";
  std::string line, block;
  bool inSection = false;
  int fences = 0;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Scenario files";
    if (!inSection) continue;
    if (line == "```") {
      if (++fences == 2) break;
      continue;
    }
    if (fences == 1) block += line + "\n";
  }
  ASSERT_EQ(fences, 2) << "no scenario example under \"## Scenario files\"";
  Scenario example = Scenario::Default();
  std::string error;
  EXPECT_TRUE(example.Parse(block, &error)) << error;
  EXPECT_EQ(example.state.sim, "SIM PIN");
  EXPECT_EQ(example.chunkGapMs, 2);

  std::vector<std::string> names = modemsim::ScenarioNames();
  EXPECT_GE(names.size(), 8u);
  for (const std::string& name : names) {
    Scenario s;
    EXPECT_TRUE(modemsim::LoadNamedScenario(name, &s, &error)) << name << ": " << error;
  }
}

TEST(ModemSimScenario, ReplyFromText) {
  struct Case { const char* text; size_t lines; const char* result; };
  const Case cases[] = {
      {"Zarel", 1, "OK"},          {"OK", 0, "OK"},
      {"ERROR", 0, "ERROR"},       {"a\nb\nERROR", 2, "ERROR"},
      {"+CME ERROR: 10", 0, "+CME ERROR: 10"}, {"", 0, "OK"},
      {"NO CARRIER", 0, "NO CARRIER"},
  };
  for (const Case& c : cases) {
    Reply r = Reply::FromText(c.text);
    EXPECT_EQ(r.lines.size(), c.lines) << c.text;
    EXPECT_EQ(r.result, c.result) << c.text;
  }
}

class ModemSimPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.Start()); }
  ModemSim sim;
};

TEST_F(ModemSimPty, EchoResultFormsAndUnknownCommands) {
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT+CGMI\r"), "AT+CGMI\r\r\nZarel\r\n\r\nOK\r\n");
  EXPECT_EQ(c.Ask("at+cgmm\r"), "at+cgmm\r\r\nHV910\r\n\r\nOK\r\n");  // letter case ignored
  EXPECT_EQ(c.Ask("AT+NOPE\r", "ERROR\r\n"), "AT+NOPE\r\r\nERROR\r\n");
  EXPECT_EQ(c.Ask("ATE0\r"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("ATV0\r", "0\r"), "0\r");
  EXPECT_EQ(c.Ask("AT+CGSN\r", "0\r"), "356938035643809\r\n0\r");
  EXPECT_EQ(c.Ask("AT+NOPE\r", "4\r"), "4\r");
  EXPECT_EQ(c.Ask("ATV1\r"), "\r\nOK\r\n");
  EXPECT_EQ(sim.Commands().size(), 9u);
  EXPECT_EQ(sim.Commands()[1], "at+cgmm");
  EXPECT_FALSE(sim.State().echo);
}

// The commands a user types first get the answers of a real module, in
// order: later lines see the state earlier ones set.
TEST_F(ModemSimPty, FirstCommandsOfACellularModule) {
  sim.UpdateState([](modemsim::SimState& s) { s.echo = false; });
  Client c(sim.SlavePath());
  struct Step {
    const char* command;
    const char* answer;
  };
  const Step steps[] = {
      {"ATI", "\r\nZarel\r\nHV910\r\nRevision: M0F.223006\r\n\r\nOK\r\n"},
      {"AT+CSQ", "\r\n+CSQ: 17,99\r\n\r\nOK\r\n"},
      {"AT+CSQ=?", "\r\n+CSQ: (0-31,99),(0-7,99)\r\n\r\nOK\r\n"},
      {"AT+CPIN?", "\r\n+CPIN: READY\r\n\r\nOK\r\n"},
      {"AT+CREG?", "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
      {"AT+CREG=2", "\r\nOK\r\n"},
      {"AT+CREG?", "\r\n+CREG: 2,1,\"1A2B\",\"01C3D4E5\",7\r\n\r\nOK\r\n"},
      {"AT+CREG=3", "\r\nERROR\r\n"},
      {"AT+CEREG?", "\r\n+CEREG: 0,1\r\n\r\nOK\r\n"},
      {"at+cereg=1", "\r\nOK\r\n"},
      {"AT+CEREG?", "\r\n+CEREG: 1,1\r\n\r\nOK\r\n"},
      {"AT+COPS?", "\r\n+COPS: 0,0,\"Lumina Mobile\",7\r\n\r\nOK\r\n"},
      {"AT+COPS=3,2", "\r\nOK\r\n"},
      {"AT+COPS?", "\r\n+COPS: 0,2,\"22201\",7\r\n\r\nOK\r\n"},
      {"AT+CMGF?", "\r\n+CMGF: 0\r\n\r\nOK\r\n"},
      {"AT+CMGF=1", "\r\nOK\r\n"},
      {"AT+CMGF?", "\r\n+CMGF: 1\r\n\r\nOK\r\n"},
      {"AT+CMGF=2", "\r\nERROR\r\n"},
      {"AT+CMGF=?", "\r\n+CMGF: (0,1)\r\n\r\nOK\r\n"},
      {"AT+CSCS?", "\r\n+CSCS: \"IRA\"\r\n\r\nOK\r\n"},
      {"AT+CSCS=\"UCS2\"", "\r\nOK\r\n"},
      {"AT+CSCS?", "\r\n+CSCS: \"UCS2\"\r\n\r\nOK\r\n"},
      {"AT+CSCS=\"KOI8\"", "\r\nERROR\r\n"},
      {"AT+CFUN?", "\r\n+CFUN: 1\r\n\r\nOK\r\n"},
      // Radio off: no signal, not registered, no operator.
      {"AT+CFUN=4", "\r\nOK\r\n"},
      {"AT+CFUN?", "\r\n+CFUN: 4\r\n\r\nOK\r\n"},
      {"AT+CSQ", "\r\n+CSQ: 99,99\r\n\r\nOK\r\n"},
      {"AT+CREG?", "\r\n+CREG: 2,0\r\n\r\nOK\r\n"},
      {"AT+COPS?", "\r\n+COPS: 0\r\n\r\nOK\r\n"},
      {"AT+CFUN=1,0", "\r\nOK\r\n"},
      {"AT+CFUN=2", "\r\nERROR\r\n"},
      {"AT+CSQX", "\r\nERROR\r\n"},  // a longer name is another command
      // Numeric result codes: the information lines without the blank line.
      {"ATV0", "0\r"},
      {"AT+CSQ", "+CSQ: 17,99\r\n0\r"},
      {"AT+CMGF=9", "4\r"},
  };
  for (const Step& st : steps) {
    // Whatever came before the expected answer shows in the comparison.
    EXPECT_EQ(c.Ask(std::string(st.command) + "\r", st.answer), st.answer) << st.command;
  }
  // The +CME form of a refused value follows +CMEE.
  EXPECT_EQ(c.Ask("ATV1\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CMEE=2\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CREG=7\r", "parameters\r\n"), "\r\n+CME ERROR: incorrect parameters\r\n");
}

TEST_F(ModemSimPty, NoRegistrationWithoutAReadySim) {
  sim.UpdateState([](modemsim::SimState& s) {
    s.echo = false;
    s.sim = "SIM PIN";
  });
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT+CREG?\r"), "\r\n+CREG: 0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CEREG?\r"), "\r\n+CEREG: 0,0\r\n\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+COPS?\r"), "\r\n+COPS: 0\r\n\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CPIN=1234\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CREG?\r"), "\r\n+CREG: 0,1\r\n\r\nOK\r\n");
  // Roaming is stat 5.
  sim.UpdateState([](modemsim::SimState& s) { s.regStat = 5; });
  EXPECT_EQ(c.Ask("AT+CEREG?\r"), "\r\n+CEREG: 0,5\r\n\r\nOK\r\n");
}

TEST_F(ModemSimPty, SimPinEntryAndCmeErrorForms) {
  sim.UpdateState([](modemsim::SimState& s) {
    s.echo = false;
    s.sim = "SIM PIN";
  });
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT+CPIN?\r"), "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CPIN=0000\r", "ERROR\r\n"), "\r\nERROR\r\n");
  EXPECT_EQ(c.Ask("AT+CMEE=1\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CPIN=\"0000\"\r", "\r\n"), "\r\n");
  EXPECT_EQ(c.Until("\r\n"), "+CME ERROR: 16\r\n");
  EXPECT_EQ(c.Ask("AT+CMEE=2\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CPIN=1234\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CPIN?\r"), "\r\n+CPIN: READY\r\n\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CPIN=1234\r", "allowed\r\n"), "\r\n+CME ERROR: operation not allowed\r\n");
  EXPECT_EQ(sim.State().pinAttempts, 3);
}

TEST_F(ModemSimPty, DelayedChunkedSilentAndInjected) {
  sim.UpdateState([](modemsim::SimState& s) { s.echo = false; });
  Reply slow = Reply::Ok({"+SLOW: 1"});
  slow.delayMs = 20;
  slow.chunkSize = 3;
  slow.chunkGapMs = 1;
  sim.SetAnswer("AT+SLOW", slow);
  sim.SetAnswer("AT+CSQ", Reply::Silent());
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT+SLOW\r"), "\r\n+SLOW: 1\r\n\r\nOK\r\n");
  // The silent command leaves no trace before the next answer.
  c.Send("AT+CSQ\r");
  EXPECT_EQ(c.Ask("AT\r"), "\r\nOK\r\n");
  sim.InjectLine("+CMTI: \"SM\",3");
  EXPECT_EQ(c.Until("3\r\n"), "\r\n+CMTI: \"SM\",3\r\n");
  sim.Inject("\r\nRING\r\n");
  EXPECT_EQ(c.Until("RING\r\n"), "\r\nRING\r\n");
  // A silent module neither echoes nor answers, until it speaks again.
  sim.SetSilent(true);
  c.Send("AT+CGMI\r");
  ASSERT_TRUE(sim.WaitForReceived("AT+CGMI\r", 5000));
  sim.SetSilent(false);
  EXPECT_EQ(c.Ask("AT\r"), "\r\nOK\r\n");
}

// Held, the module takes nothing: the bytes wait in the line. A backspace
// takes back the line's last character (nothing on an empty line); what is
// left before a command spoils it, and such a line gets no answer.
TEST_F(ModemSimPty, HeldInputWaitsAndBackspacesEditTheLine) {
  sim.UpdateState([](modemsim::SimState& s) { s.echo = false; });
  Client c(sim.SlavePath());
  sim.HoldInput(true);
  c.Send("QQQ\b\b\b\bAT\r");
  EXPECT_FALSE(sim.WaitForReceived("QQQ", 50));
  sim.HoldInput(false);
  EXPECT_EQ(c.Until("OK\r\n"), "\r\nOK\r\n");
  c.Send("QQ\x7F" "AT\r");
  EXPECT_EQ(c.Ask("AT+CGMI\r"), "\r\nZarel\r\n\r\nOK\r\n");
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT", "AT+CGMI"}));
}

TEST_F(ModemSimPty, StreamKeepsItsPaceAndEveryByte) {
  // 40 slices of 500 bytes, 5 ms apart: the last one 195 ms after the first
  // (the module counts whole milliseconds).
  std::string text;
  for (int i = 0; text.size() < 20000; ++i) text += "+TRACE: " + std::to_string(i) + "\r\n";
  text.resize(20000 - 4);
  text += "END\n";
  Client c(sim.SlavePath());
  const auto t0 = std::chrono::steady_clock::now();
  sim.Stream(text, 100000, 5);
  EXPECT_EQ(c.Until("END\n"), text);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(190));
  EXPECT_TRUE(sim.WaitSent(1000));
}

TEST_F(ModemSimPty, PromptTakesRawDataUntilCtrlZ) {
  std::mutex mu;  // the handler runs on the module's thread
  std::string text;
  auto taken = [&] {
    std::lock_guard<std::mutex> lk(mu);
    return text;
  };
  sim.Handle("AT+CMGS=", [&](modemsim::Session&, const std::string&) -> std::optional<Reply> {
    Reply r;
    r.prompt = true;
    r.onData = [&](modemsim::Session&, const std::string& data) {
      std::lock_guard<std::mutex> lk(mu);
      text = data;
      return Reply::Ok({"+CMGS: 5"});
    };
    return r;
  });
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT+CMGS=\"+123\"\r", "> "), "AT+CMGS=\"+123\"\r\r\n> ");
  EXPECT_EQ(c.Ask("hello\r\nworld\x1A"), "\r\n+CMGS: 5\r\n\r\nOK\r\n");
  EXPECT_EQ(taken(), "hello\r\nworld");
  // Esc cancels without an answer; the next command is a command again.
  c.Ask("AT+CMGS=\"+123\"\r", "> ");
  c.Send("abc\x1B");
  EXPECT_EQ(c.Ask("ATE0\r"), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(taken(), "hello\r\nworld");
}

// The radio network: cells by access, the operator scan with its delay and
// its real form, manual and automatic selection, network modes and the
// operator-name table; later lines see the state earlier ones set.
TEST_F(ModemSimPty, RadioNetworkCellsOperatorsAndModes) {
  sim.UpdateState([](modemsim::SimState& s) {
    s.echo = false;
    s.scanDelayMs = 150;
  });
  Client c(sim.SlavePath());
  struct Step {
    const char* command;
    const char* answer;
  };
  const Step steps[] = {
      {"AT#MONI",
       "\r\n#MONI: Lumina Mobile RSRP:-95 RSRQ:-8 TAC:1A2B Id:01C3D4E5 EARFCN:6300 PWR:-67dbm DRX:128\r\n\r\nOK\r\n"},
      {"AT+COPN", "\r\n+COPN: \"20201\",\"Aster GR\"\r\n"},
      {"AT+WS46=?", "\r\n+WS46: (12,22,25,28,29,30,31)\r\n\r\nOK\r\n"},
      {"AT+WS46?", "\r\n+WS46: 25\r\n\r\nOK\r\n"},
      {"AT#WS46=?", "\r\n#WS46: (0-2)\r\n\r\nOK\r\n"},
      {"AT#WS46=1", "\r\nOK\r\n"},
      {"AT#WS46?", "\r\n#WS46: 1\r\n\r\nOK\r\n"},
      {"AT#WS46=3", "\r\nERROR\r\n"},
      // GERAN only: the module moves to its 2G cell.
      {"AT+WS46=12", "\r\nOK\r\n"},
      {"AT+COPS?", "\r\n+COPS: 0,0,\"Lumina Mobile\",0\r\n\r\nOK\r\n"},
      {"AT#MONI=7", "\r\nOK\r\n"},
      {"AT#MONI",
       "\r\n#MONI: Cell  BSIC  LAC  CellId  ARFCN    Power  C1  C2  TA  RxQual  PLMN\r\n"
       "#MONI:  S     52  1A2B    3C4D     48   -68dbm  37  37   0       0  Lumina Mobile\r\n"
       "#MONI: N1     17  1A2B    3C4E     52   -80dbm  25  25\r\n"
       "#MONI: N2     33  1A2C    3C50    119   -87dbm  18  18\r\n"
       "#MONI: N3     41  1A2C    3C51    660   -95dbm  10  10\r\n\r\nOK\r\n"},
      {"AT#MONI=0", "\r\nOK\r\n"},
      {"AT#MONI=8", "\r\nERROR\r\n"},
      // UTRAN only: the 3G cell.
      {"AT+WS46=22", "\r\nOK\r\n"},
      {"AT#MONI",
       "\r\n#MONI: Lumina Mobile PSC:123 RSCP:-75 LAC:1A2B Id:3C4D5E EcIo:-3.5 UARFCN:10737 PWR:-72dbm DRX:64 "
       "SCR:1968\r\n\r\nOK\r\n"},
      {"AT+COPS=?",
       "\r\n+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",2),(1,\"Corvane\",\"Corvane\",\"22210\",2),"
       "(3,\"Iskra Net\",\"ISKRA\",\"22288\",2),,(0-4),(0-2)\r\n\r\nOK\r\n"},
      // A forbidden operator, an access the mode excludes: refused.
      {"AT+COPS=1,0,\"Iskra Net\",2", "\r\nERROR\r\n"},
      {"AT+COPS=1,0,\"Corvane\",7", "\r\nERROR\r\n"},
      {"AT+COPS=1,0,\"Corvane\",2", "\r\nOK\r\n"},
      {"AT+COPS?", "\r\n+COPS: 1,0,\"Corvane\",2\r\n\r\nOK\r\n"},
      {"AT+COPS=0", "\r\nOK\r\n"},
      {"AT+WS46=25", "\r\nOK\r\n"},
      {"AT+COPS?", "\r\n+COPS: 0,0,\"Lumina Mobile\",7\r\n\r\nOK\r\n"},
  };
  for (const Step& st : steps) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Ask(std::string(st.command) + "\r", st.answer), st.answer) << st.command;
    if (std::string(st.command) == "AT+COPS=?") {
      // 150 ms as the module counts them (whole milliseconds): 149 and a bit.
      EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(149));
    }
    if (std::string(st.command) == "AT+COPN") c.Until("\r\n\r\nOK\r\n");
  }
  // The mode leaves no access where the module is: it searches.
  sim.UpdateState([](modemsim::SimState& s) { s.rat = "2G"; });
  EXPECT_EQ(c.Ask("AT+WS46=28\r"), "\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+CREG?\r"), "\r\n+CREG: 0,2\r\n\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT+COPS?\r"), "\r\n+COPS: 0\r\n\r\nOK\r\n");
}

TEST(ModemSimScenario, RadioEntries) {
  Scenario s;
  ASSERT_TRUE(s.Parse("rat 3G\nreg 5\nws46 22\nscan-delay 40\n"));
  EXPECT_EQ(s.state.rat, "3G");
  EXPECT_EQ(s.state.regStat, 5);
  EXPECT_EQ(s.state.ws46, 22);
  EXPECT_EQ(s.state.scanDelayMs, 40);
  std::string error;
  EXPECT_FALSE(s.Parse("rat 5G", &error));
  EXPECT_EQ(error, "line 1: rat takes 2G, 3G or 4G");
  EXPECT_FALSE(s.Parse("reg 11", &error));
}

}  // namespace

namespace {

// An application download as the terminal runs it: folder, announcement,
// ">>>" prompt, exactly the announced bytes (control bytes included), then
// the run and start commands; the folder form the module lacks is refused.
TEST_F(ModemSimPty, ApplicationFolderWriteRunAndStart) {
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT#M2MCHDIR=\"\\MOD\"\r", "ERROR\r\n"), "AT#M2MCHDIR=\"\\MOD\"\r\r\nERROR\r\n");
  EXPECT_EQ(c.Ask("AT#M2MCHDIR=\"/mod\"\r"), "AT#M2MCHDIR=\"/mod\"\r\r\nOK\r\n");
  EXPECT_EQ(c.Ask("AT#M2MCHDIR?\r"), "AT#M2MCHDIR?\r\r\n#M2MCHDIR: \"/mod\"\r\n\r\nOK\r\n");

  std::string file;
  for (int i = 0; i < 300; ++i) file += static_cast<char>(i % 256);  // CR, ^Z, Esc, NUL among them
  const std::string announce = "AT#M2MWRITE=\"app.bin\"," + std::to_string(file.size()) + ",1\r";
  EXPECT_EQ(c.Ask(announce, ">>> "), announce + "\r\n>>> ");
  c.Send(file.substr(0, 100));
  c.Send(file.substr(100));
  EXPECT_EQ(c.Until("OK\r\n"), "\r\nOK\r\n");  // no echo of the data
  EXPECT_EQ(sim.State().m2mFiles.at("/mod/app.bin"), file);

  EXPECT_EQ(c.Ask("AT#M2MRUN=2,\"none.bin\"\r", "ERROR\r\n"), "AT#M2MRUN=2,\"none.bin\"\r\r\nERROR\r\n");
  EXPECT_EQ(c.Ask("AT#M2MRUN=2,\"app.bin\"\r"), "AT#M2MRUN=2,\"app.bin\"\r\r\nOK\r\n");
  EXPECT_EQ(sim.State().m2mRun, "2,/mod/app.bin");
  EXPECT_EQ(c.Ask("AT#M2MCHDIR=..\r"), "AT#M2MCHDIR=..\r\r\nOK\r\n");
  EXPECT_EQ(sim.State().m2mDir, "");
  EXPECT_EQ(c.Ask("AT+M2M=4,10\r"), "AT+M2M=4,10\r\r\nOK\r\n");
  EXPECT_EQ(sim.State().m2mStart, "4,10");
  EXPECT_EQ(c.Ask("AT+M2M=5,10\r", "ERROR\r\n"), "AT+M2M=5,10\r\r\nERROR\r\n");
  // A zero or missing size is refused without a prompt.
  EXPECT_EQ(c.Ask("AT#M2MWRITE=\"a.bin\",0,1\r", "ERROR\r\n"), "AT#M2MWRITE=\"a.bin\",0,1\r\r\nERROR\r\n");
}

TEST_F(ModemSimPty, ShutdownAnswersOkThenNothing) {
  Client c(sim.SlavePath());
  EXPECT_EQ(c.Ask("AT#SHDN\r"), "AT#SHDN\r\r\nOK\r\n");
  EXPECT_TRUE(sim.State().off);
  c.Send("AT\r");
  EXPECT_EQ(c.Until("OK\r\n", 300), "<timeout>");
  sim.UpdateState([](modemsim::SimState& s) { s.off = false; });
  EXPECT_EQ(c.Ask("AT\r"), "AT\r\r\nOK\r\n");
}

TEST(ModemSimAtArgs, QuotedPartsKeepTheirCommas) {
  using modemsim::SplitAtArgs;
  EXPECT_EQ(SplitAtArgs("\"a,b.bin\", 12 ,1"), (std::vector<std::string>{"a,b.bin", "12", "1"}));
  EXPECT_EQ(SplitAtArgs(".."), (std::vector<std::string>{".."}));
  EXPECT_EQ(SplitAtArgs(""), (std::vector<std::string>{""}));
}

}  // namespace
