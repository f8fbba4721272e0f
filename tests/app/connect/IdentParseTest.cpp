#include "IdentParse.h"

#include <gtest/gtest.h>

#include "Mnc.h"

using namespace ident;

namespace {

TEST(IdentParse, PrefixedTextOffsetsPrefixAndQuoteRules) {
  struct Case {
    std::string_view answer;
    size_t offset;
    const char* prefix;
    const char* expected;
  };
  const Case cases[] = {
      // verbose with echo: echo + CR LF skipped
      {"AT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n", 10, "+CGSN:", "356938035643809"},
      // prefix and the blank after it skipped
      {"AT+CGSN\r\r\n+CGSN: 356938035643809\r\n\r\nOK\r\n", 10, "+CGSN:", "356938035643809"},
      // quote rule after a prefix
      {"AT+CCID\r\r\n+CCID: \"8939010000\"x\r\nOK\r\n", 10, "+CCID:", "8939010000"},
      // a quote without a prefix is kept
      {"AT+CCID\r\r\n\"8939010000\"\r\nOK\r\n", 10, "+CCID:", "\"8939010000\""},
      // an opening quote without its closing one: rest of the line
      {"AT#CIMI\r\r\n#CIMI: \"22201\r\nOK\r\n", 10, "#CIMI:", "22201"},
      // numeric form: the text starts right after the echo
      {"AT+CGSN\r356938035643809\r\n0\r", 8, "+CGSN:", "356938035643809"},
      // no CR LF after the offset: runs to the end
      {"AT+CGMI\r\r\nZarel", 10, "+CGMI:", "Zarel"},
      // shorter than the offset: empty
      {"AT+CGMI\r", 10, "+CGMI:", ""},
      // a prefix at the line end leaves nothing (never a read past it)
      {"AT+CGMI\r\r\n+CGMI:\r\nOK\r\n", 10, "+CGMI:", ""},
      // a zero byte ends the answer as in the read buffer
      {std::string_view("AT+CGMI\r\r\nZar\0el\r\n", 18), 10, "+CGMI:", "Zar"},
      // band list at offset 11
      {"AT#BND=?\r\r\n#BND: (0-9),(0-15)\r\n\r\nOK\r\n", 11, "#BND:", "(0-9),(0-15)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PrefixedText(c.answer, c.offset, c.prefix), c.expected) << c.answer;
}

TEST(IdentParse, YlcStateNeedsThePrefixDirectlyFollowedByTheDigit) {
  struct Case {
    const char* answer;
    std::optional<int> state;
  };
  const Case cases[] = {
      {"AT+YLC?\r\r\n+YLC:1\r\n\r\nOK\r\n", 1},
      {"AT+YLC?\r\r\n+YLC:0\r\n\r\nOK\r\n", 0},
      {"AT+YLC?\r\r\n+YLC:\"1\"\r\n\r\nOK\r\n", 1},
      {"AT+YLC?\r\r\n+YLC: 1\r\n\r\nOK\r\n", std::nullopt},  // a blank: none
      {"AT+YLC?\r\r\n+YLC:2\r\n\r\nOK\r\n", std::nullopt},
      {"AT+YLC?\r\r\n1\r\n\r\nOK\r\n", std::nullopt},        // no prefix
      {"AT+YLC?\r\r\n+YLC:", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseYlc(c.answer, 10), c.state) << c.answer;
}

TEST(IdentParse, ModelListRule) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"+CGMM: \"LE910C1\",\"LE910C4\"", "LE910C1,..."},   // r >= 5
      {"+CGMM: \"LE910C1\",\"X", "LE910C1,.."},            // r = 4
      {"+CGMM: \"LE910C1\",\"", "LE910C1,."},              // r = 3
      {"+CGMM: \"LE910C1\" rev", "LE910C1"},               // cut at the next quote
      {"+CGMM: \"LE910C1", "LE910C1"},                     // no closing quote
      {"+CGMM: LE910C1", "LE910C1"},                       // prefix, no quote
      {"LE910C1", "LE910C1"},                              // whole line
  };
  for (const Case& c : cases) {
    std::string answer = std::string("AT+CGMM\r\r\n") + c.line + "\r\n\r\nOK\r\n";
    EXPECT_EQ(ParseModel(answer, 10), c.expected) << c.line;
  }
}

TEST(IdentParse, RevisionQuoteRule) {
  struct Case {
    const char* line;
    const char* expected;
  };
  const Case cases[] = {
      {"+CGMR: \"M0F.223006\"", "M0F.223006"},
      {"+CGMR:  \"M0F.223006\"  ", "M0F.223006"},  // blanks around the quotes
      {"+CGMR: M0F.223006 ", "M0F.223006 "},       // no quotes: rest unchanged
      {"+CGMR: \"M0F", "\"M0F"},                   // only an opening quote
      {"+CGMR: \"", ""},                           // a lone quote is both ends
      {"M0F.223006", "M0F.223006"},
  };
  for (const Case& c : cases) {
    std::string answer = std::string("AT+CGMR\r\r\n") + c.line + "\r\n\r\nOK\r\n";
    EXPECT_EQ(ParseRevision(answer, 10), c.expected) << c.line;
  }
}

TEST(IdentParse, SoftwarePackageEndsAtDashPOrItsLineEnd) {
  EXPECT_EQ(ParseSwPackage("AT#SWPKGV\r\r\n25.30.226-P0F.225200\r\nM0F.223006\r\n\r\nOK\r\n", 12),
            "25.30.226");
  // a release without "-P" ends at its line end: the result code is no part of it
  EXPECT_EQ(ParseSwPackage("AT#SWPKGV\r\r\n25.30.226\r\n\r\nOK\r\n", 12), "25.30.226");
  EXPECT_EQ(ParseSwPackage("AT#SWPKGV\r\r\n25.30.226\n\nOK\n", 12), "25.30.226");
  // "-P" on a later line belongs to another line
  EXPECT_EQ(ParseSwPackage("AT#SWPKGV\r\r\nA\r\nB-P1\r\n", 12), "A");
  // a cut answer keeps what came
  EXPECT_EQ(ParseSwPackage("AT#SWPKGV\r\r\n25.30", 12), "25.30");
  EXPECT_EQ(ParseSwPackage("AT#SWPKGV\r", 12), "");
}

TEST(IdentParse, DigitRuleWithoutEcho) {
  EXPECT_EQ(DigitRule("\r\n356938035643809\r\n\r\nOK\r\n"), "356938035643809");
  // length counts every digit after the first, even past a gap
  EXPECT_EQ(DigitRule("\r\n12ab34\r\n"), "12ab");
  // numeric form: the result code's 0 makes it one longer
  EXPECT_EQ(DigitRule("356938035643809\r\n0\r"), "356938035643809\r");
  EXPECT_EQ(DigitRule("\r\nOK\r\n"), std::nullopt);
}

TEST(IdentParse, OkRuleWithoutEcho) {
  struct Case {
    const char* answer;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"\r\nZarel\r\n\r\nOK\r\n", "Zarel"},
      // an earlier OK in the ring: the text between the first and the last
      {"\r\nOK\r\n\r\nZarel\r\n\r\nOK\r\n", "Zarel"},
      {"\r\nOK\r\n", std::nullopt},      // empty counts as none
      {"\r\nZarel\r\n", std::nullopt},   // no OK
      {"OKxNameyOK", "xName"},           // between, less the char before the last
  };
  for (const Case& c : cases) EXPECT_EQ(OkRule(c.answer), c.expected) << c.answer;
}

// A module with nothing to say answers the final result alone; that is no
// model, IMEI, maker or release. Texts that only start like one stay.
TEST(IdentParse, AFinalResultCodeAloneIsNoValue) {
  const struct {
    const char* what;
    std::string got;
    const char* expected;
  } cases[] = {
      {"model OK", ParseModel("AT+CGMM\r\r\nOK\r\n", 10), ""},
      {"model ERROR", ParseModel("AT+CGMM\r\r\nERROR\r\n", 10), ""},
      {"model CMS", ParseModel("AT+CGMM\r\r\n+CMS ERROR: 500\r\n", 10), ""},
      {"imei OK", PrefixedText("AT+CGSN\r\r\nOK\r\n", 10, "+CGSN:"), ""},
      {"maker CME", PrefixedText("AT+CGMI\r\r\n+CME ERROR: 100\r\n", 10, "+CGMI:"), ""},
      {"maker CME verbose", PrefixedText("AT+CGMI\r\r\n+CME ERROR: unknown \r\n", 10, "+CGMI:"), ""},
      {"package OK", ParseSwPackage("AT#SWPKGV\r\r\nOK\r\n", 12), ""},
      {"revision OK", ParseRevision("AT+CGMR\r\r\nOK\r\n", 10), ""},
      {"model with blanks", ParseModel("AT+CGMM\r\r\n OK \r\n", 10), ""},
      // Behind the tag, quoted or not.
      {"model tag ERROR", ParseModel("AT+CGMM\r\r\n+CGMM: ERROR\r\n\r\nOK\r\n", 10), ""},
      {"model tag quoted OK", ParseModel("AT+CGMM\r\r\n+CGMM: \"OK\"\r\n\r\nOK\r\n", 10), ""},
      {"revision tag CME", ParseRevision("AT+CGMR\r\r\n+CGMR: \"+CME ERROR: 10\"\r\n\r\nOK\r\n", 10), ""},
      {"revision tag ERROR", ParseRevision("AT+CGMR\r\r\n+CGMR: ERROR \r\n", 10), ""},
      // Numeric results (ATV0): the digit alone on the value's line.
      {"imei 0", PrefixedText("AT+CGSN\r0\r", 8, "+CGSN:", true), ""},
      {"imsi 0", PrefixedText("AT#CIMI\r0\r", 8, "#CIMI:", true), ""},
      {"iccid 0", PrefixedText("AT+CCID\r0\r", 8, "+CCID:", true), ""},
      {"maker 0", PrefixedText("AT+CGMI\r0\r", 8, "+CGMI:", true), ""},
      {"model 4", ParseModel("AT+CGMM\r4\r", 8, true), ""},
      {"model tag 0", ParseModel("AT+CGMM\r+CGMM: 0\r\n0\r", 8, true), ""},
      {"revision 0", ParseRevision("AT+CGMR\r0\r", 8, true), ""},
      {"package 0", ParseSwPackage("AT#SWPKGV\r0\r", 10, true), ""},
      {"band 0", PrefixedText("AT#BND?\r0\r", 8, "#BND:", true), ""},
      // Values that only begin like a result.
      {"model OKAPI", ParseModel("AT+CGMM\r\r\nOKAPI-1\r\n\r\nOK\r\n", 10), "OKAPI-1"},
      {"maker ERRORS", PrefixedText("AT+CGMI\r\r\nERRORS Ltd\r\n\r\nOK\r\n", 10, "+CGMI:"), "ERRORS Ltd"},
      // Values of digits stay: longer than one, or with verbose results.
      {"numeric imei", PrefixedText("AT+CGSN\r356938035643809\r\n0\r", 8, "+CGSN:", true),
       "356938035643809"},
      {"numeric model 10", ParseModel("AT+CGMM\r10\r\n0\r", 8, true), "10"},
      {"numeric revision 2", ParseRevision("AT+CGMR\r+CGMR: 2\r\n0\r", 8, true), "2"},
      {"verbose model 0", ParseModel("AT+CGMM\r\r\n0\r\n\r\nOK\r\n", 10), "0"},
      {"verbose imei 4", PrefixedText("AT+CGSN\r\r\n4\r\n\r\nOK\r\n", 10, "+CGSN:"), "4"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  // Without echo.
  EXPECT_EQ(OkRule("\r\nOK\r\n"), std::nullopt);
  EXPECT_EQ(OkRule("\r\nERROR\r\n\r\nOK\r\n"), std::nullopt);
  EXPECT_EQ(DigitRule("\r\n+CME ERROR: 10\r\n"), std::nullopt);
  EXPECT_EQ(DigitRule("\r\n+CME ERROR: 10\r\n\r\nOK\r\n"), std::nullopt);
  EXPECT_EQ(DigitRule("0\r", true), std::nullopt);
  EXPECT_EQ(DigitRule("4\r", true), std::nullopt);
  EXPECT_EQ(DigitRule("356938035643809\r\n0\r", true), "356938035643809\r");
}

// The numeric final results of V.250; RING (2) is unsolicited, 5 and 9 no
// result at all. A digit is a result only with numeric results.
TEST(IdentParse, NumericFinalResultCodes) {
  for (char d = '0'; d <= '9'; ++d) {
    const std::string line(1, d);
    const bool final = std::string_view("0134678").find(d) != std::string_view::npos;
    EXPECT_EQ(IsFinalResultCode(line, true), final) << d;
    EXPECT_EQ(IsFinalResultCode(" " + line + "\r\n", true), final) << d;
    EXPECT_FALSE(IsFinalResultCode(line, false)) << d;
  }
  EXPECT_FALSE(IsFinalResultCode("00", true));
  EXPECT_FALSE(IsFinalResultCode("0 4", true));
  EXPECT_FALSE(IsFinalResultCode("", true));
  EXPECT_TRUE(IsFinalResultCode("OK", true));
  EXPECT_TRUE(IsFinalResultCode("+CME ERROR: 10", true));
}

// The one rule for a value: result codes, final or unsolicited, carry none.
TEST(IdentParse, NoValue) {
  const struct {
    const char* text;
    bool numeric;
    bool none;
  } cases[] = {
      {"OK", false, true},
      {" +CME ERROR: 10 ", false, true},
      {"RING", false, true},
      {"+CREG: 1\r\n\r\nOK", false, true},
      {"2\r0\r", true, true},    // RING's digit, then OK's
      {"2\r0\r", false, false},  // verbose: information text
      {"2\r", true, true},
      {"2", true, false},  // "+CGMR: 2\r\n": a value behind the tag
      {"", false, true},
      {"2\r356938035643809", true, false},
      {"OKAPI", false, false},
      {"RINGO", false, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNoValue(c.text, c.numeric), c.none) << c.text << " " << c.numeric;
  EXPECT_EQ(AnswerOffset("AT+CGSN\r2\r356938035643809\r\n0\r", "AT+CGSN\r", 8, true), 10u);
  EXPECT_EQ(AnswerOffset("AT+CGSN\r2\r0\r", "AT+CGSN\r", 8, true), 10u);
  EXPECT_EQ(AnswerOffset("AT+CGSN\r2\r0\r", "AT+CGSN\r", 8, false), 8u);
}

TEST(IdentParse, SliceAndTailFromLineEnd) {
  // cut searched from one offset, text taken from another
  EXPECT_EQ(Slice("AT+NMAC=?\r\r\n00:11:22:33:44:55\r\nOK\r\n", 11, 12), "00:11:22:33:44:55");
  EXPECT_EQ(Slice("ATI1\r\r\n\r\nOK", 7, 7), "");
  EXPECT_EQ(Slice("ATI1", 7, 7), "");
  EXPECT_EQ(TailFromLineEnd("ati4\r\r\nZarel BT\r\n", 4), "\r\nZarel BT\r\n");
  EXPECT_EQ(TailFromLineEnd("ati4\rZarel", 4), "");
}

TEST(IdentParse, CutKeepsWidthMinusOne) {
  EXPECT_EQ(Cut("3569380356438091234", 16), "356938035643809");
  EXPECT_EQ(Cut("abc", 100), "abc");
}

}  // namespace
