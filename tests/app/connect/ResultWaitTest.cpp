// Numeric result codes count only as whole result lines.

#include "ResultWait.h"

#include <gtest/gtest.h>

#include "FakeLink.h"
#include "Identify.h"

namespace {

TEST(ResultLine, DigitAndCrAtTheStartOrAfterALineEnd) {
  struct Case {
    const char* bytes;
    char code;
    size_t at;
  } cases[] = {
      {"4\r", '4', 0},                          // no echo, bare refusal
      {"AT#SWPKGV\r4\r", '4', 10},              // echo, bare refusal
      {"AT\r0\r", '0', 3},                      // echo, bare ok
      {"AT+CGSN\r35693803564380\r\n0\r", '0', 24},  // the IMEI's last 0 is not it
      {"AT#SWPKGV\r24.4\r\n", '4', std::string::npos},
      {"AT+CSQ\r14,99\r\n", '4', std::string::npos},
      {"AT+X\r0", '0', std::string::npos},      // no CR yet
      {"AT+X\r\n0\r", '0', 6},
      {"", '0', std::string::npos},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindResultLine(c.bytes, c.code), c.at) << c.bytes;
}

TEST(ResultWait, NumericRefusalAfterTheEchoIsFoundAtOnce) {
  FakeLink link;
  link.Arrive("AT#SWPKGV\r4\r", 5);
  bool second = false;
  int r = WaitForEitherText(link, OkWait(true), ErrorWait(true), 2000, &second);
  EXPECT_EQ(r, 10);
  EXPECT_TRUE(second);
  EXPECT_LT(link.now, 100u);
}

TEST(ResultWait, DigitInsideTextWaitsForTheRealResultLine) {
  FakeLink link;
  link.Arrive("AT#SWPKGV\r24.4\r", 5);  // "4\r" inside the information line
  link.Arrive("\n0\r", 400);
  bool second = false;
  int r = WaitForEitherText(link, OkWait(true), ErrorWait(true), 2000, &second);
  EXPECT_EQ(r, 16);
  EXPECT_FALSE(second);
  EXPECT_GE(link.now, 400u);
  EXPECT_LT(link.now, 500u);
}

TEST(ResultWait, NumericTimeOutAndClosedLink) {
  FakeLink link;
  link.Arrive("AT+X\r14\r\n");  // never a result line
  EXPECT_EQ(WaitForText(link, OkWait(true), 2000), -2);
  EXPECT_GE(link.now, 2000u);
  link.open = false;
  EXPECT_EQ(WaitForText(link, OkWait(true), 2000), -1);
}

TEST(ResultWait, VerboseTextsAreFoundAnywhereAsBefore) {
  FakeLink link;
  link.Arrive("AT+X\r\r\nERROR\r\n", 5);
  bool second = false;
  EXPECT_EQ(WaitForEitherText(link, OkWait(false), WaitText::Plain("ERROR"), 2000, &second), 7);
  EXPECT_TRUE(second);
}

// A numeric module with echo: refusals come as "<echo>\r4\r".
TEST(ResultWait, NumericIdentificationTakesBareRefusalsWithoutWaitingThemOut) {
  ModuleScript m;
  m.numeric = true;
  m.answers = {{"AT+CGSN", "356938035643809"},  {"AT#CIMI", "#CIMI: 222015602345678"},
               {"AT+CCID", "+CCID: 8939"},       {"AT#BND=?", "#BND: (0-9)"},
               {"AT#BND?", "#BND: 3"},           {"AT+CGMI", "Zarel"},
               {"AT+CGMM", "HV910"},             {"AT+CGMR", "M0F.223006"},
               {"ATI0", "HV910"}};
  // AT+YLC? and AT#SWPKGV are refused.
  FakeLink link;
  link.responder = [m](const std::string& w) { return m(w); };
  RecordingSink sink;
  ModuleIdentity ident;
  int swPkgV = 7;
  uint64_t start = link.now;
  IdentityTexts t = IdentifyModule(link, &sink, IdentifyOptions{true, false}, ident, swPkgV);
  std::vector<std::string> cmds = Commands(link);
  ASSERT_FALSE(cmds.empty());
  EXPECT_EQ(cmds.back(), "AT+CGMR");
  EXPECT_EQ(t.firmware, "M0F.223006");
  EXPECT_EQ(swPkgV, 0);
  EXPECT_EQ(t.imei, "356938035643809");
  EXPECT_EQ(t.model, "HV910");
  // Only the Bluetooth test's plain "OK" wait runs out (1000 ms); no
  // refusal costs its 2000 ms.
  EXPECT_LT(link.now - start, 2000u);
}

TEST(ResultWait, NumericWithoutEchoBareOkAndRefusal) {
  FakeLink link;
  link.Arrive("0\r", 5);
  EXPECT_EQ(WaitForText(link, OkWait(true), 2000), 0);
  link.RxFlush();
  link.Arrive("4\r", 5);
  bool second = false;
  EXPECT_EQ(WaitForEitherText(link, OkWait(true), ErrorWait(true), 2000, &second), 0);
  EXPECT_TRUE(second);
}

}  // namespace
