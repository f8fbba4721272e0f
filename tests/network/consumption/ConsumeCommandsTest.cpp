// What the rule and action editors and the General page's OK send, and
// what they refuse to send.
#include <gtest/gtest.h>

#include <string>

#include "ConsumeCommands.h"
#include "EnaConsumeForm.h"

namespace {

// Checks the code that turns dialog input into AT command text, with no link or module involved.
// Rule fields and action forms go in as plain values. An unusable one gives an empty command, and
// for actions also a refusal saying why. EnaConsumeForm is tested as a small state machine: Read
// sets the module's values, the Select and PeriodTextChanged calls edit the shown ones, and
// SetCommand builds a command from the difference. Applied then makes the edited values the new
// baseline, while Cancel drops them for the old one.
TEST(ConsumeCfgSetCommand, DigitsAsTypedAndEmptyFieldsStayEmpty) {
  EXPECT_EQ(ConsumeCfgSetCommand(3, 10, 1, "60", "1000", 2), "AT#CONSUMECFG=3,10,1,60,1000,2\r");
  EXPECT_EQ(ConsumeCfgSetCommand(3, 10, 1, "", "", 2), "AT#CONSUMECFG=3,10,1,,,2\r");
  // The fields are copied as text, so "007" keeps its zeros, unlike the address and port of a TCP
  // action below.
  EXPECT_EQ(ConsumeCfgSetCommand(1, 1, 0, "007", "5", 0), "AT#CONSUMECFG=1,1,0,007,5,0\r");
  // One bad character in either field refuses the whole command, and the empty string is the only
  // sign of it.
  EXPECT_EQ(ConsumeCfgSetCommand(1, 1, 0, "6\"", "5", 0), "");
  EXPECT_EQ(ConsumeCfgSetCommand(1, 1, 0, "6", "5\r", 0), "");
}

ActionForm Form(int number, bool enabled, int choice) {
  ActionForm f;
  f.number = number;
  f.enabled = enabled;
  f.choice = choice;
  return f;
}

TEST(BuildActionCommands, EachKind) {
  ActionForm block = Form(2, true, kChoiceBlock);
  // The index counts from 0 and the command from 1: index 6 goes out as BLOCKCONSUME=7. The last
  // parameter tells block (1) from unblock (0).
  block.serviceIndex = 6;  // "IP Data"
  ActionForm unblock = Form(4, false, kChoiceUnblock);
  unblock.serviceIndex = 2;  // "SMS All"
  ActionForm sms = Form(1, false, kChoiceSms);
  sms.telephoneNumber = "+123";
  // The text ends up inside a string that is already quoted, so its own quotes are sent as \22,
  // the hex code of the quote character.
  sms.text = "Limit";
  ActionForm tcp = Form(5, true, kChoiceTcp);
  tcp.address = "10.0.0.1";
  tcp.port = "80";
  tcp.text = "Limit";
  // Numbers go without leading zeros.
  ActionForm zeros = tcp;
  zeros.address = "010.000.000.001";
  zeros.port = "0080";
  struct Case {
    ActionForm form;
    const char* ip;
    const char* evmoni;
    int kind;
  };
  // Block and unblock share kActionBlock, so the kind alone doesn't tell them apart. Only the TCP
  // forms fill ipCommand; for the others it must stay empty.
  const Case cases[] = {
      {block, "", "AT#EVMONI=\"CONSUME2\",1,0,\"AT#BLOCKCONSUME=7,1\"\r", kActionBlock},
      {unblock, "", "AT#EVMONI=\"CONSUME4\",0,0,\"AT#BLOCKCONSUME=3,0\"\r", kActionBlock},
      {sms, "", "AT#EVMONI=\"CONSUME1\",0,0,\"AT+CMGF=1;#CMGS=+123,\\22Limit\\22\"\r", kActionSms},
      {tcp, "AT#IPCONSUMECFG=1,0,\"10.0.0.1\",80\r",
       "AT#EVMONI=\"CONSUME5\",1,0,\"AT#SGACT=1,1;#SSENDLINE=\\22Limit\\22\"\r", kActionTcp},
      {zeros, "AT#IPCONSUMECFG=1,0,\"10.0.0.1\",80\r",
       "AT#EVMONI=\"CONSUME5\",1,0,\"AT#SGACT=1,1;#SSENDLINE=\\22Limit\\22\"\r", kActionTcp},
  };
  for (const Case& c : cases) {
    const ActionCommands out = BuildActionCommands(c.form);
    EXPECT_EQ(out.refusal, "") << c.evmoni;
    EXPECT_EQ(out.ipCommand, c.ip) << c.evmoni;
    EXPECT_EQ(out.evmoniCommand, c.evmoni);
    EXPECT_EQ(out.kind, c.kind) << c.evmoni;
  }
}

// Everything a field could hold that must not reach the module is refused
// before anything is built.
TEST(BuildActionCommands, Refusals) {
  // The sms and tcp helpers take just the fields their kind needs, and each case spoils one of
  // them, so a refusal can be pinned on that field.
  auto sms = [](std::string number, std::string text) {
    ActionForm f = Form(1, true, kChoiceSms);
    f.telephoneNumber = std::move(number);
    f.text = std::move(text);
    return f;
  };
  auto tcp = [](std::string address, std::string port, std::string text) {
    ActionForm f = Form(3, true, kChoiceTcp);
    f.address = std::move(address);
    f.port = std::move(port);
    f.text = std::move(text);
    return f;
  };
  // The service index keeps its default here, which has to count as "nothing chosen" and not as
  // the first service.
  ActionForm noService = Form(2, true, kChoiceBlock);
  ActionForm badService = Form(2, true, kChoiceUnblock);
  // Index 7 would go out as service 8; index 6, service 7, is the highest one accepted above.
  badService.serviceIndex = 7;
  ActionForm badNumber = Form(6, true, kChoiceBlock);
  // A valid service, so that only the action number 6 can cause the refusal.
  badNumber.serviceIndex = 0;
  struct Case {
    const char* why;
    ActionForm form;
    const char* refusal;
  };
  // A CR ends an AT command line, so "a\rAT+CFUN=0" would run a second command. At an SMS prompt
  // Ctrl-Z sends and ESC aborts. In "\x1BLimit" the escape stops before the L, which is no hex
  // digit.
  const Case cases[] = {
      {"no kind", Form(1, true, kChoiceNone), kNoKindRefusal},
      {"action 6", badNumber, kNoKindRefusal},
      {"no service", noService, kNoServiceRefusal},
      {"service 8", badService, kNoServiceRefusal},
      {"no number", sms("", "Limit"), kNoNumberRefusal},
      {"letters", sms("+12a", "Limit"), kBadNumberRefusal},
      {"quote in number", sms("+12\"", "Limit"), kBadNumberRefusal},
      {"no SMS text", sms("+123", ""), kNoSmsTextRefusal},
      {"quote", sms("+123", "Lim\"it"), kUnsafeTextRefusal},
      {"backslash", sms("+123", "Lim\\22it"), kUnsafeTextRefusal},
      {"CR", sms("+123", "Limit\r"), kUnsafeTextRefusal},
      {"LF", sms("+123", "Lim\nit"), kUnsafeTextRefusal},
      {"Ctrl-Z", sms("+123", "Limit\x1A"), kUnsafeTextRefusal},
      {"ESC", sms("+123", "\x1BLimit"), kUnsafeTextRefusal},
      {"no address", tcp("", "80", "Limit"), kBadAddressRefusal},
      {"three parts", tcp("10.0.0", "80", "Limit"), kBadAddressRefusal},
      {"part above 255", tcp("10.0.0.256", "80", "Limit"), kBadAddressRefusal},
      {"empty part", tcp("10..0.1", "80", "Limit"), kBadAddressRefusal},
      {"host name", tcp("example.org", "80", "Limit"), kBadAddressRefusal},
      {"quote in address", tcp("10.0.0.1\"", "80", "Limit"), kBadAddressRefusal},
      {"no port", tcp("10.0.0.1", "", "Limit"), kBadPortRefusal},
      {"port 0", tcp("10.0.0.1", "0", "Limit"), kBadPortRefusal},
      {"port 65536", tcp("10.0.0.1", "65536", "Limit"), kBadPortRefusal},
      {"port with letters", tcp("10.0.0.1", "8a", "Limit"), kBadPortRefusal},
      {"no TCP text", tcp("10.0.0.1", "80", ""), kNoTcpTextRefusal},
      {"quote in TCP text", tcp("10.0.0.1", "80", "a\"b"), kUnsafeTextRefusal},
      {"CR in TCP text", tcp("10.0.0.1", "80", "a\rAT+CFUN=0"), kUnsafeTextRefusal},
  };
  for (const Case& c : cases) {
    const ActionCommands out = BuildActionCommands(c.form);
    EXPECT_EQ(out.refusal, c.refusal) << c.why;
    // Both commands stay empty even when only the text is bad, so a caller can't send the address
    // of a refused action.
    EXPECT_EQ(out.ipCommand, "") << c.why;
    EXPECT_EQ(out.evmoniCommand, "") << c.why;
  }
}

EnaConsumeValues Read(int state, int mode, int period) {
  return {state, mode, period, std::to_string(period)};
}

TEST(EnaConsumeForm, OkSendsTheStateAndWhatDiffersFromTheModule) {
  struct Case {
    const char* why;
    EnaConsumeValues read;
    int state, mode;
    const char* period;  // typed; null: untouched
    const char* command;
  };
  // The parameters are positional, so the command runs up to the last one that differs. Mode 0 to
  // 1 gives =2,1; period 8 to 12 gives =2,1,12 with the mode repeated; 8 typed over 8 leaves =2.
  const Case cases[] = {
      {"state only", Read(0, 0, 0), 2, 0, nullptr, "AT#ENACONSUME=2\r"},
      {"nothing", Read(1, 1, 12), 1, 1, nullptr, "AT#ENACONSUME=1\r"},
      {"mode", Read(2, 0, 12), 2, 1, nullptr, "AT#ENACONSUME=2,1\r"},
      {"period: the unchanged mode goes before it", Read(2, 1, 8), 2, 1, "12", "AT#ENACONSUME=2,1,12\r"},
      {"mode and period", Read(0, 0, 0), 2, 1, "24", "AT#ENACONSUME=2,1,24\r"},
      {"period typed back to the module's", Read(2, 1, 8), 2, 1, "8", "AT#ENACONSUME=2\r"},
  };
  for (const Case& c : cases) {
    EnaConsumeForm f;
    f.Read(c.read);
    EXPECT_FALSE(f.OkCancelEnabled()) << c.why;
    f.SelectState(c.state);
    f.SelectMode(c.mode);
    if (c.period) {
      // The return value is the text the edit should show, so getting the typed text back means it
      // was accepted.
      EXPECT_EQ(f.PeriodTextChanged(c.period), c.period) << c.why;
    }
    EXPECT_EQ(f.SetCommand(), c.command) << c.why;
  }
}

TEST(EnaConsumeForm, PeriodAbove24IsPutBack) {
  EnaConsumeForm f;
  f.Read(Read(2, 1, 12));
  // As if a 5 were typed after "12": 125 is above 24, so the old text comes back and the form
  // still counts as unedited.
  EXPECT_EQ(f.PeriodTextChanged("125"), "12");
  EXPECT_FALSE(f.OkCancelEnabled());
  EXPECT_EQ(f.Shown().period, 12);
  // 1 to 7 pass: the module decides on them.
  EXPECT_EQ(f.PeriodTextChanged("5"), "5");
  EXPECT_TRUE(f.OkCancelEnabled());
  EXPECT_EQ(f.Shown().period, 5);
}

TEST(EnaConsumeForm, CancelShowsTheModulesValuesAndApplyMakesThemTheModules) {
  EnaConsumeForm f;
  // The period edit follows the mode: off at mode 0, where the form starts, and on at mode 1.
  EXPECT_FALSE(f.PeriodEditEnabled());
  f.SelectState(2);  // from the start: state 0
  EXPECT_TRUE(f.OkCancelEnabled());
  f.Cancel();
  EXPECT_EQ(f.Shown().state, 0);
  EXPECT_FALSE(f.OkCancelEnabled());

  // After a read, Cancel goes back to what was read, however many changes.
  f.Read(Read(1, 1, 12));
  EXPECT_TRUE(f.PeriodEditEnabled());
  f.SelectState(2);
  f.SelectState(0);
  f.SelectMode(0);
  EXPECT_FALSE(f.PeriodEditEnabled());
  f.PeriodTextChanged("20");
  f.Cancel();
  EXPECT_EQ(f.Shown(), Read(1, 1, 12));
  EXPECT_TRUE(f.PeriodEditEnabled());

  // What the module took is what a later Cancel goes back to.
  f.SelectState(2);
  f.PeriodTextChanged("9");
  EXPECT_EQ(f.SetCommand(), "AT#ENACONSUME=2,1,9\r");
  f.Applied();
  EXPECT_FALSE(f.OkCancelEnabled());
  // After Applied the baseline is 2,1,9. Only the mode differs now, so the period 9 is left out of
  // the command.
  f.SelectMode(0);
  EXPECT_EQ(f.SetCommand(), "AT#ENACONSUME=2,0\r");
  // Back to 2,1,9, which was applied, and not to the 1,1,12 of the last read.
  f.Cancel();
  EXPECT_EQ(f.Shown().state, 2);
  EXPECT_EQ(f.Shown().mode, 1);
  EXPECT_EQ(f.Shown().periodText, "9");
}

}  // namespace
