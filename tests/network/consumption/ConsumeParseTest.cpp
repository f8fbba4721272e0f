// The consumption answers as modules send them, read into records; the
// rule grid; the rule editor's service radios.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConsumeParse.h"

namespace {

// ParseEnaConsume returns 1 when all three fields were read, and otherwise a code for the first
// thing it missed: the line itself, the first comma, the second comma, the line end or the content
// of a field. The rows cut the same answer short at each of these places in turn.
TEST(ParseEnaConsume, AnswerForms) {
  struct Case {
    const char* answer;
    int result;
    // Holds the third field twice, as a number and as the text it was read from. Rows that fail
    // leave it empty, since their check below uses the old values instead.
    EnaConsumeValues v;
  };
  const Case cases[] = {
      {"AT#ENACONSUME?\r\r\n#ENACONSUME: 2,1,12\r\n\r\nOK\r\n", 1, {2, 1, 12, "12"}},
      // Echo off.
      {"\r\n#ENACONSUME: 1,0,0\r\n\r\nOK\r\n", 1, {1, 0, 0, "0"}},
      // No blank after the colon, blanks around the fields.
      {"\r\n#ENACONSUME:2 , 1 ,24\r\n\r\nOK\r\n", 1, {2, 1, 24, "24"}},
      // A field the module adds later is not read.
      {"\r\n#ENACONSUME: 2,0,8,3\r\n\r\nOK\r\n", 1, {2, 0, 8, "8"}},
      // The line ended by a lone LF.
      {"#ENACONSUME: 0,1,9\nOK\n", 1, {0, 1, 9, "9"}},
      {"\r\nOK\r\n", kEnaNoLine, {}},
      {"\r\n#ENACONSUME: 2\r\n\r\nOK\r\n", kEnaNoFirstComma, {}},
      {"\r\n#ENACONSUME: 2,1\r\n\r\nOK\r\n", kEnaNoSecondComma, {}},
      {"\r\n#ENACONSUME: 2,1,12", kEnaNoLineEnd, {}},
      {"\r\n#ENACONSUME: ,1,12\r\n", kEnaEmptyField, {}},
      {"\r\n#ENACONSUME: 2,1, \r\n", kEnaEmptyField, {}},
  };
  for (const Case& c : cases) {
    // The record starts with values that no row expects, so a half-finished write shows. For "2,1,
    // " a parser that stored each field as it went would leave 2,1,9 here instead of 9,9,9.
    EnaConsumeValues v{9, 9, 9, "old"};
    EXPECT_EQ(ParseEnaConsume(c.answer, v), c.result) << c.answer;
    if (c.result == 1)
      EXPECT_EQ(v, c.v) << c.answer;
    else
      EXPECT_EQ(v, (EnaConsumeValues{9, 9, 9, "old"})) << c.answer;
  }
}

TEST(ParseIpConsumeCfg, AddressIsTheFirstQuotedFieldAndThePortTheNext) {
  struct Case {
    const char* answer;
    bool ok;
    const char* address;
    const char* port;
  };
  const Case cases[] = {
      {"AT#IPCONSUMECFG?\r\r\n#IPCONSUMECFG: 1,0,\"10.0.0.1\",80,0\r\n\r\nOK\r\n", true, "10.0.0.1", "80"},
      // An empty address; the port is still read.
      {"\r\n#IPCONSUMECFG: 1,0,\"\",0,0\r\n\r\nOK\r\n", true, "", "0"},
      // Without a field after the port, and with blanks.
      {"\r\n#IPCONSUMECFG: 1,0,\"192.168.1.20\",8080\r\n\r\nOK\r\n", true, "192.168.1.20", "8080"},
      {"\r\n#IPCONSUMECFG: 1, 0, \"10.0.0.2\" , 443 , 0\r\n\r\nOK\r\n", true, "10.0.0.2", "443"},
      {"\r\n#IPCONSUMECFG: 1,0,\"10.0.0.1\"\r\n\r\nOK\r\n", false, "", ""},
      {"\r\n#IPCONSUMECFG: 1,0,10.0.0.1,80\r\n\r\nOK\r\n", false, "", ""},
      {"\r\n#IPCONSUMECFG: 1,0,\"10.0.0.1,80\r\n\r\nOK\r\n", false, "", ""},
      {"\r\nOK\r\n", false, "", ""},
  };
  for (const Case& c : cases) {
    // Both strings must be left alone on failure. The row that ends after the quoted address shows
    // why this matters: its address is good, but it may not be stored because no port follows.
    std::string address = "old", port = "old";
    EXPECT_EQ(ParseIpConsumeCfg(c.answer, address, port), c.ok) << c.answer;
    EXPECT_EQ(address, c.ok ? c.address : "old") << c.answer;
    EXPECT_EQ(port, c.ok ? c.port : "old") << c.answer;
  }
}

// Wraps rule lines as the module would send them, with the echo before and a blank line and OK
// after. The lines are passed without their ending. Good and bad answers share this frame, so only
// the rule lines can make a parse fail.
std::string RulesAnswer(const std::vector<std::string>& lines) {
  std::string a = "AT#CONSUMECFG?\r\r\n";
  for (const std::string& l : lines) a += l + "\r\n";
  return a + "\r\nOK\r\n";
}

TEST(ParseConsumeCfg, AllTenRules) {
  std::vector<std::string> lines;
  // The values change with the rule number so that swapped fields or rules show. Rule 3 becomes
  // "3,5,1,180,3000,3" and rule 10 becomes "10,12,0,600,10000,4".
  for (int i = 1; i <= 10; ++i)
    lines.push_back("#CONSUMECFG: " + std::to_string(i) + "," + std::to_string(i + 2) + "," +
                    std::to_string(i % 2) + "," + std::to_string(i * 60) + "," +
                    std::to_string(i * 1000) + "," + std::to_string(i % 6));
  ConsumeRules rules{};
  ASSERT_TRUE(ParseConsumeCfg(RulesAnswer(lines), rules));
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(rules[i - 1], (ConsumeRule{i, i + 2, i % 2, i * 60, i * 1000, i % 6})) << i;
}

// A rule's place comes from the number in its line, not from where the line stands. The second
// half checks that an answer is taken whole or not at all.
TEST(ParseConsumeCfg, RuleTenIsRuleTenWhateverTheOrderAndUnusableAnswersChangeNothing) {
  std::vector<std::string> lines;
  for (int i = 10; i >= 1; --i) lines.push_back("#CONSUMECFG: " + std::to_string(i) + ",7,0,0,0,0");
  // The list runs down from 10, so index 0 is rule 10. Its values differ from the others: a parser
  // that took "10" for a rule 1 would put them in rules[0], which is checked for plain values
  // below.
  lines[0] = "#CONSUMECFG: 10,12,1,5,7,5";
  ConsumeRules rules{};
  ASSERT_TRUE(ParseConsumeCfg(RulesAnswer(lines), rules));
  EXPECT_EQ(rules[9], (ConsumeRule{10, 12, 1, 5, 7, 5}));
  EXPECT_EQ(rules[0], (ConsumeRule{1, 7, 0, 0, 0, 0}));

  const ConsumeRules before = rules;
  struct Case {
    const char* why;
    std::vector<std::string> lines;
  };
  std::vector<Case> bad;
  std::vector<std::string> nine(lines.begin(), lines.end() - 1);  // rule 1 missing
  bad.push_back({"a rule missing", nine});
  std::vector<std::string> five = lines;
  five[3] = "#CONSUMECFG: 7,7,0,0,0";  // five fields
  bad.push_back({"a line short of a field", five});
  std::vector<std::string> empty = lines;
  // This line still has its five commas, so counting separators is not enough to refuse it.
  empty[3] = "#CONSUMECFG: 7,7,,0,0,0";
  bad.push_back({"an empty field", empty});
  for (const Case& c : bad) {
    EXPECT_FALSE(ParseConsumeCfg(RulesAnswer(c.lines), rules)) << c.why;
    EXPECT_EQ(rules, before) << c.why;
  }
}

// Blanks before the line and around fields are allowed, and so are quotes around a number. A
// number too large for an int is held at the top of the range: 99999999999 gives 2147483647 and
// the line is still accepted.
TEST(ParseConsumeCfg, LineForms) {
  struct Case {
    const char* line;
    bool ok;
    ConsumeRule r;
  };
  const Case cases[] = {
      {"#CONSUMECFG: 3,10,1,60,1000,2", true, {3, 10, 1, 60, 1000, 2}},
      {"#CONSUMECFG:3, 10, 1, 60, 1000, 2", true, {3, 10, 1, 60, 1000, 2}},
      {"  #CONSUMECFG: 4,\"5\",0,0,99999999999,0", true, {4, 5, 0, 0, 2147483647, 0}},
      {"#CONSUMECFG: 3,10,1,60,1000", false, {}},
      {"+CONSUMECFG: 3,10,1,60,1000,2", false, {}},
  };
  for (const Case& c : cases) {
    // Compared only after success; the test asks nothing about what a refused line leaves in the
    // record.
    ConsumeRule r;
    EXPECT_EQ(ParseConsumeCfgLine(c.line, r), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(r, c.r) << c.line;
    }
  }
}

// An #EVMONI? answer: the module's other event entries, then the five
// consumption entries (label and what follows it).
std::string EvMoniAnswer(const std::vector<std::string>& consume) {
  // The two foreign entries come first, and one of them carries a command of its own, so the
  // parser has to pick entries by label and not by position.
  std::string a = "AT#EVMONI?\r\r\n#EVMONI: \"VBATT\",0,\"\"\r\n#EVMONI: \"SMSIN\",1,\"AT+CSQ\"\r\n";
  for (const std::string& e : consume) a += "#EVMONI: " + e + "\r\n";
  return a + "\r\nOK\r\n";
}

// The remaining fields keep what a default ConsumeAction holds. As whole records are compared, a
// field set for the wrong kind of action also fails the test.
ConsumeAction Action(int number, int enabled, int kind) {
  ConsumeAction a;
  a.number = number;
  a.enabled = enabled;
  a.kind = kind;
  return a;
}

// The kind is found from the stored command: #BLOCKCONSUME, #CMGS or #SSENDLINE. A command that is
// none of these, or cannot be split, gives kActionNone, but the answer as a whole still parses and
// the number and enabling are kept.
TEST(ParseEvMoni, EachKindOfCommand) {
  struct Case {
    const char* entry;  // the line after "#EVMONI: ", as action 3
    ConsumeAction expected;
  };
  // The arguments follow the order in the command, so AT#BLOCKCONSUME=7,1 is service 7 with block
  // 1.
  auto block = [](int enabled, int service, int b) {
    ConsumeAction a = Action(3, enabled, kActionBlock);
    a.service = service;
    a.block = b;
    return a;
  };
  auto sms = [](int enabled, const char* number, const char* text) {
    ConsumeAction a = Action(3, enabled, kActionSms);
    a.telephoneNumber = number;
    a.smsText = text;
    return a;
  };
  auto tcp = [](int enabled, const char* text) {
    ConsumeAction a = Action(3, enabled, kActionTcp);
    a.tcpText = text;
    return a;
  };
  const Case cases[] = {
      {"\"CONSUME3\",1,\"AT#BLOCKCONSUME=7,1\"", block(1, 7, 1)},
      // "SMS All" unblocked.
      {"\"CONSUME3\",0,\"AT#BLOCKCONSUME=3,0\"", block(0, 3, 0)},
      // The stored command with its quotes as they are.
      {"\"CONSUME3\",0,\"AT+CMGF=1;#CMGS=+123,\"Limit\"\"", sms(0, "+123", "Limit")},
      // ... or written back as \22, with a comma and an OK in the text.
      {"\"CONSUME3\",1,\"AT+CMGF=1;#CMGS=+39 345,\\22Limit, OK\\22\"", sms(1, "+39 345", "Limit, OK")},
      // An empty text; a text the module keeps without quotes.
      {"\"CONSUME3\",1,\"AT+CMGF=1;#CMGS=555,\"\"\"", sms(1, "555", "")},
      {"\"CONSUME3\",1,\"AT+CMGF=1;#CMGS=555,Limit\"", sms(1, "555", "Limit")},
      // No comma after the number: not recognised.
      {"\"CONSUME3\",1,\"AT+CMGF=1;#CMGS=+123\"", Action(3, 1, kActionNone)},
      {"\"CONSUME3\",1,\"AT#SGACT=1,1;#SSENDLINE=\"Limit\"\"", tcp(1, "Limit")},
      {"\"CONSUME3\",0,\"AT#SGACT=1,1;#SSENDLINE=\\22Over 1 GB\\22\"", tcp(0, "Over 1 GB")},
      // The parameter number before the command, an unquoted label, blanks.
      {"\"CONSUME3\",1,0,\"AT#BLOCKCONSUME=4,1\"", block(1, 4, 1)},
      {"CONSUME3, 1, \"AT#BLOCKCONSUME=5,0\"", block(1, 5, 0)},
      {"\"CONSUME3\",0,\"\"", Action(3, 0, kActionNone)},
      {"\"CONSUME3\",1,\"AT+CFUN=4\"", Action(3, 1, kActionNone)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> entries;
    // The entry under test sits between empty ones, because an answer must hold all five actions
    // to be accepted.
    for (int n = 1; n <= 5; ++n)
      entries.push_back(n == 3 ? std::string(c.entry)
                               : "\"CONSUME" + std::to_string(n) + "\",0,\"\"");
    ConsumeActions actions{};
    ASSERT_TRUE(ParseEvMoni(EvMoniAnswer(entries), actions)) << c.entry;
    EXPECT_EQ(actions[2], c.expected) << c.entry;
    // A neighbour is checked too, so that an odd entry cannot spill into another action.
    EXPECT_EQ(actions[0], Action(1, 0, kActionNone)) << c.entry;
  }
}

TEST(ParseEvMoni, OneAnswerWithEveryKindAndUnusableAnswers) {
  const std::vector<std::string> entries = {
      "\"CONSUME1\",0,\"AT+CMGF=1;#CMGS=+123,\"Limit\"\"",
      "\"CONSUME2\",1,\"AT#BLOCKCONSUME=7,1\"",
      "\"CONSUME3\",1,\"AT#BLOCKCONSUME=3,0\"",
      "\"CONSUME4\",0,\"\"",
      "\"CONSUME5\",1,\"AT#SGACT=1,1;#SSENDLINE=\"Limit\"\"",
  };
  ConsumeActions actions{};
  ASSERT_TRUE(ParseEvMoni(EvMoniAnswer(entries), actions));
  EXPECT_EQ(actions[0].kind, kActionSms);
  EXPECT_EQ(actions[1].kind, kActionBlock);
  EXPECT_EQ(actions[2].block, 0);
  EXPECT_EQ(actions[3].kind, kActionNone);
  EXPECT_EQ(actions[4].tcpText, "Limit");
  for (int n = 0; n < 5; ++n) EXPECT_EQ(actions[n].number, n + 1);

  const ConsumeActions before = actions;
  std::vector<std::string> four(entries.begin(), entries.end() - 1);
  EXPECT_FALSE(ParseEvMoni(EvMoniAnswer(four), actions));
  std::vector<std::string> wrong = entries;
  // There are still five entries, but none for action 5. Matching only the start of the label
  // would wrongly accept CONSUME55 as CONSUME5.
  wrong[4] = "\"CONSUME55\",1,\"\"";
  EXPECT_FALSE(ParseEvMoni(EvMoniAnswer(wrong), actions));
  EXPECT_EQ(actions, before);
}

// A cell is addressed by rule number and action number, both less one, and holds 1 for an enabled
// rule, 2 for a disabled one and 0 for no link. Rule 1 with action 2 therefore sets [0][1] to 1.
TEST(GridFromRules, CellsFollowActionAndEnabling) {
  ConsumeRules rules{};
  // Action 0 means no action, so the rules left as they are here give empty rows.
  for (int i = 0; i < 10; ++i) rules[i] = ConsumeRule{i + 1, 7, 1, 0, 0, 0};
  rules[0].action = 2;                     // rule 1 enabled, action 2
  rules[1] = ConsumeRule{2, 7, 0, 0, 0, 5};  // rule 2 disabled, action 5
  rules[2] = ConsumeRule{11, 7, 1, 0, 0, 1};  // no rule 11
  rules[3] = ConsumeRule{4, 7, 1, 0, 0, 6};  // no action 6
  rules[8] = ConsumeRule{10, 7, 1, 0, 0, 3};  // rule 10 twice: the later wins
  // The row follows the number in the record, not its index: slots 8 and 9 both write [9][2],
  // first 1 and then 2, and row 8 stays empty.
  rules[9] = ConsumeRule{10, 7, 0, 0, 0, 3};
  const ConsumeGrid g = GridFromRules(rules);
  ConsumeGrid expected{};
  expected[0][1] = 1;
  expected[1][4] = 2;
  expected[9][2] = 2;
  EXPECT_EQ(g, expected);
}

// Codes run in threes, as sent, received and total: 1 to 3 for SMS, 4 to 6 for calls, 7 to 9 for
// IP and 10 to 12 for IP with header. Codes outside 1 to 12 fall back to SMS sent.
TEST(ServiceCodes, RadiosForEachCodeAndBack) {
  struct Case {
    int code;
    ServiceChoice choice;
  };
  const Case cases[] = {
      {1, {kServiceSms, kItemSent, std::nullopt}},   {3, {kServiceSms, kItemTotal, std::nullopt}},
      {5, {kServiceCall, kItemReceived, std::nullopt}}, {7, {kServiceIp, kItemSent, false}},
      {9, {kServiceIp, kItemTotal, false}},          {11, {kServiceIp, kItemReceived, true}},
      {12, {kServiceIp, kItemTotal, true}},          {0, {kServiceSms, kItemSent, std::nullopt}},
      {13, {kServiceSms, kItemSent, std::nullopt}},
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceChoiceFor(c.code), c.choice) << c.code;
  // Codes 0 and 13 are left out of the round trip, since their fallback would come back as 1.
  for (int code = 1; code <= 12; ++code) {
    const ServiceChoice c = ServiceChoiceFor(code);
    EXPECT_EQ(ServiceCode(c.type, c.item, c.withHeader.value_or(false)), code) << code;
  }
  // The header box counts only with IP.
  EXPECT_EQ(ServiceCode(kServiceCall, kItemTotal, true), 6);
  // IP sent is 7, and the header adds 3.
  EXPECT_EQ(ServiceCode(kServiceIp, kItemSent, true), 10);
}

// Leading blanks are skipped and reading stops at the first character that is not a digit. Text
// without a number gives 0, so a caller cannot tell it from a real 0.
TEST(LeadingNumber, DigitsBlanksAndOverflow) {
  EXPECT_EQ(LeadingNumber("12,3"), 12);
  EXPECT_EQ(LeadingNumber(" 7"), 7);
  EXPECT_EQ(LeadingNumber("x7"), 0);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber("99999999999999999999"), 2147483647);
}

}  // namespace
