// The default module's consumption-monitoring commands, as a client on the
// pseudo-terminal sees them.
#include <gtest/gtest.h>

#include <string>

#include "ModemSim.h"
#include "PtyClient.h"

namespace {

// Sends commands to a simulated module over its pseudo-terminal and compares the answers byte for
// byte. A test passes a table of command and answer pairs to a helper, which sends them in order
// over one client, so a row sees the settings that earlier rows made. Reads placed after groups of
// refused writes check that the stored settings did not move. The fixture gives each of its tests
// a new module with echo off, while the last test builds its own from scenario text.
struct Step {
  const char* command;
  // Serves twice: as the text to wait for and as the text to compare, so it must hold the complete
  // answer with its line ends.
  const char* answer;
};

// A mismatch is recorded without stopping the table, so one wrong row can make later rows that
// rely on its setting fail too.
void Steps(Client& c, std::initializer_list<Step> steps) {
  for (const Step& st : steps) {
    // Whatever came before the expected answer shows in the comparison.
    EXPECT_EQ(c.Ask(std::string(st.command) + "\r", st.answer), st.answer) << st.command;
  }
}

class Consumption : public ::testing::Test {
 protected:
  void SetUp() override {
    // With echo on, an answer would begin with the command itself, and none of the expected
    // strings here allow for that.
    sim.UpdateState([](modemsim::SimState& s) { s.echo = false; });
    ASSERT_TRUE(sim.Start());
  }
  modemsim::ModemSim sim;
};

TEST_F(Consumption, CountingStateModeAndPeriod) {
  Client c(sim.SlavePath());
  // The last refused write, 2,0,8,1, starts with three acceptable fields, yet the final read still
  // shows 2,0,12. A period of 8 there would mean that fields were stored before the whole line was
  // checked.
  Steps(c, {
             {"AT#ENACONSUME?", "\r\n#ENACONSUME: 0,0,0\r\n\r\nOK\r\n"},
             {"AT#ENACONSUME=?", "\r\n#ENACONSUME: (0-2),(0,1),(0,8-24)\r\n\r\nOK\r\n"},
             {"AT#ENACONSUME=2", "\r\nOK\r\n"},
             {"AT#ENACONSUME?", "\r\n#ENACONSUME: 2,0,0\r\n\r\nOK\r\n"},
             {"AT#ENACONSUME=1,1,12", "\r\nOK\r\n"},
             {"AT#ENACONSUME?", "\r\n#ENACONSUME: 1,1,12\r\n\r\nOK\r\n"},
             // The mode alone keeps the period.
             {"at#enaconsume=2,0", "\r\nOK\r\n"},
             {"AT#ENACONSUME?", "\r\n#ENACONSUME: 2,0,12\r\n\r\nOK\r\n"},
             // Periods 1 to 7 hours, values out of range, extra fields.
             {"AT#ENACONSUME=2,1,7", "\r\nERROR\r\n"},
             {"AT#ENACONSUME=2,1,25", "\r\nERROR\r\n"},
             {"AT#ENACONSUME=3", "\r\nERROR\r\n"},
             {"AT#ENACONSUME=2,2", "\r\nERROR\r\n"},
             {"AT#ENACONSUME=", "\r\nERROR\r\n"},
             {"AT#ENACONSUME=2,0,8,1", "\r\nERROR\r\n"},
             {"AT#ENACONSUME?", "\r\n#ENACONSUME: 2,0,12\r\n\r\nOK\r\n"},
         });
  // Kept last because AT+CMEE=1 changes the form of later refusals: the rows above expect a plain
  // ERROR.
  Steps(c, {{"AT+CMEE=1", "\r\nOK\r\n"}, {"AT#ENACONSUME=9", "\r\n+CME ERROR: 50\r\n"}});
}

TEST_F(Consumption, TenRulesReadAndWritten) {
  Client c(sim.SlavePath());
  // Builds the full listing of an untouched module: one leading line end, ten lines with 7 in the
  // second field and zeros after it, then a blank line and OK.
  std::string all = "\r\n";
  for (int i = 1; i <= 10; ++i) all += "#CONSUMECFG: " + std::to_string(i) + ",7,0,0,0,0\r\n";
  all += "\r\nOK\r\n";
  EXPECT_EQ(c.Ask("AT#CONSUMECFG?\r"), all);
  // The refused rows differ from 1,1,1,1,1,1 in one place each. They sit just outside a limit
  // (index 0 and 11, second field 0 and 13, last field 6), hold a letter, exceed the largest
  // signed 32-bit number by one, or lack a field.
  Steps(c, {
             {"AT#CONSUMECFG=3,10,1,60,1000,2", "\r\nOK\r\n"},
             // Empty duration and threshold count as 0.
             {"AT#CONSUMECFG=10,12,1,,,5", "\r\nOK\r\n"},
             {"AT#CONSUMECFG=0,1,1,1,1,1", "\r\nERROR\r\n"},
             {"AT#CONSUMECFG=11,1,1,1,1,1", "\r\nERROR\r\n"},
             {"AT#CONSUMECFG=1,13,1,1,1,1", "\r\nERROR\r\n"},
             {"AT#CONSUMECFG=1,0,1,1,1,1", "\r\nERROR\r\n"},
             {"AT#CONSUMECFG=1,1,2,1,1,1", "\r\nERROR\r\n"},
             {"AT#CONSUMECFG=1,1,1,1,1,6", "\r\nERROR\r\n"},
             {"AT#CONSUMECFG=1,1,1,x,1,1", "\r\nERROR\r\n"},
             {"AT#CONSUMECFG=1,1,1,2147483648,1,1", "\r\nERROR\r\n"},
             {"AT#CONSUMECFG=1,1,1,1,1", "\r\nERROR\r\n"},
         });
  const std::string read = c.Ask("AT#CONSUMECFG?\r");
  EXPECT_NE(read.find("\r\n#CONSUMECFG: 3,10,1,60,1000,2\r\n"), std::string::npos) << read;
  EXPECT_NE(read.find("\r\n#CONSUMECFG: 10,12,1,0,0,5\r\n"), std::string::npos) << read;
  // Seven of the refused writes named rule 1, so its starting values show that none of them was
  // stored.
  EXPECT_NE(read.find("\r\n#CONSUMECFG: 1,7,0,0,0,0\r\n"), std::string::npos) << read;
}

TEST_F(Consumption, AlertEntriesKeepTheirCommandWithItsQuotes) {
  Client c(sim.SlavePath());
  const std::string first = c.Ask("AT#EVMONI?\r");
  // Searching backwards from position 0 can match only at the start, which makes this a test that
  // VBATT is the first entry.
  EXPECT_EQ(first.rfind("\r\n#EVMONI: \"VBATT\",0,\"\"\r\n", 0), 0u) << first;
  // The blank line and OK directly after CONSUME5 show that it is the last entry.
  EXPECT_NE(first.find("#EVMONI: \"CONSUME5\",0,\"\"\r\n\r\nOK\r\n"), std::string::npos) << first;
  // The doubled backslash is C++ spelling: the module receives \22, two hex digits for one
  // character. A single digit, as in \2, is refused, and so is \0D, which would put a carriage
  // return into the command.
  Steps(c, {
             {"AT#EVMONI=\"CONSUME2\",1,0,\"AT#BLOCKCONSUME=7,1\"", "\r\nOK\r\n"},
             // \22 stands for a quote inside the string.
             {"AT#EVMONI=\"CONSUME1\",0,0,\"AT+CMGF=1;#CMGS=+123,\\22Limit\\22\"", "\r\nOK\r\n"},
             {"AT#EVMONI=\"CONSUME5\",1,0,\"AT#SGACT=1,1;#SSENDLINE=\\22Limit\\22\"", "\r\nOK\r\n"},
             // The mode alone leaves the command.
             {"AT#EVMONI=\"CONSUME2\",0", "\r\nOK\r\n"},
             // A bare quote ends the string: what follows is not a field.
             {"AT#EVMONI=\"CONSUME3\",1,0,\"AT+CMGF=1;#CMGS=+1,\"Hi\"\"", "\r\nERROR\r\n"},
             {"AT#EVMONI=\"CONSUME3\",1,0,\"AT\\2\"", "\r\nERROR\r\n"},
             {"AT#EVMONI=\"CONSUME6\",1,0,\"AT\"", "\r\nERROR\r\n"},
             {"AT#EVMONI=CONSUME3,1,0,\"AT\"", "\r\nERROR\r\n"},
             {"AT#EVMONI=\"CONSUME3\",2,0,\"AT\"", "\r\nERROR\r\n"},
             {"AT#EVMONI=\"CONSUME3\",1,1,\"AT\"", "\r\nERROR\r\n"},
             {"AT#EVMONI=\"CONSUME3\",1,0,\"AT\\0D\"", "\r\nERROR\r\n"},
             {"AT#EVMONI=\"CONSUME3\",1,0", "\r\nERROR\r\n"},
             {"AT#ENAEVMONI?", "\r\n#ENAEVMONI: 0\r\n\r\nOK\r\n"},
             {"AT#ENAEVMONI=1", "\r\nOK\r\n"},
             {"AT#ENAEVMONI?", "\r\n#ENAEVMONI: 1\r\n\r\nOK\r\n"},
             {"AT#ENAEVMONI=2", "\r\nERROR\r\n"},
         });
  const std::string read = c.Ask("AT#EVMONI?\r");
  // A read has one field fewer than a write and shows the quotes bare, not as \22. CONSUME2 has
  // mode 0 but still its command, and CONSUME3 is empty because its writes were all refused.
  for (const char* line : {"#EVMONI: \"CONSUME1\",0,\"AT+CMGF=1;#CMGS=+123,\"Limit\"\"\r\n",
                           "#EVMONI: \"CONSUME2\",0,\"AT#BLOCKCONSUME=7,1\"\r\n",
                           "#EVMONI: \"CONSUME3\",0,\"\"\r\n",
                           "#EVMONI: \"CONSUME5\",1,\"AT#SGACT=1,1;#SSENDLINE=\"Limit\"\"\r\n"})
    EXPECT_NE(read.find(line), std::string::npos) << line << " in " << read;
}

TEST_F(Consumption, TcpAlertAddressAndPort) {
  Client c(sim.SlavePath());
  Steps(c, {
             {"AT#IPCONSUMECFG?", "\r\n#IPCONSUMECFG: 1,0,\"\",0,0\r\n\r\nOK\r\n"},
             {"AT#IPCONSUMECFG=1,0,\"10.0.0.1\",80", "\r\nOK\r\n"},
             {"AT#IPCONSUMECFG?", "\r\n#IPCONSUMECFG: 1,0,\"10.0.0.1\",80,0\r\n\r\nOK\r\n"},
             {"AT#IPCONSUMECFG=1,0,\"10.0.0.256\",80", "\r\nERROR\r\n"},
             {"AT#IPCONSUMECFG=1,0,\"10.0.0\",80", "\r\nERROR\r\n"},
             {"AT#IPCONSUMECFG=1,0,10.0.0.2,80", "\r\nERROR\r\n"},
             {"AT#IPCONSUMECFG=1,0,\"10.0.0.2\",0", "\r\nERROR\r\n"},
             {"AT#IPCONSUMECFG=1,0,\"10.0.0.2\",65536", "\r\nERROR\r\n"},
             {"AT#IPCONSUMECFG=7,0,\"10.0.0.2\",80", "\r\nERROR\r\n"},
             {"AT#IPCONSUMECFG?", "\r\n#IPCONSUMECFG: 1,0,\"10.0.0.1\",80,0\r\n\r\nOK\r\n"},
         });
}

// The README's lines for a module without the feature or the TCP alert.
TEST(ConsumptionScenario, AScenarioLineTakesTheFeatureAway) {
  // Starting from the default module keeps its built-in commands, and the parsed lines are laid
  // over them.
  modemsim::Scenario s = modemsim::Scenario::Default();
  ASSERT_TRUE(s.Parse("echo off\nAT#ENACONSUME? => ERROR\nAT#IPCONSUMECFG? => ERROR\n"));
  modemsim::ModemSim sim(std::move(s));
  ASSERT_TRUE(sim.Start());
  Client c(sim.SlavePath());
  // The scenario line replaces only the read it names: the write AT#ENACONSUME=2 still reaches the
  // built-in command and gets OK.
  Steps(c, {
               {"AT#ENACONSUME?", "\r\nERROR\r\n"},
               {"AT#IPCONSUMECFG?", "\r\nERROR\r\n"},
               {"AT#ENACONSUME=2", "\r\nOK\r\n"},
           });
}

}  // namespace
