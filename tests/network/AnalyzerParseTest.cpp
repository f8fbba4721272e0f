// The analyzer's answer parsers and the band table, as tables of answers:
// the forms modules send (quoted and unquoted, missing fields, blanks),
// answers of another form (echo off, ERROR), and the edges of every table.
#include <gtest/gtest.h>

#include "AnswerText.h"
#include "BandTable.h"
#include "CellParse.h"
#include "GeneralParse.h"

using namespace analyzer;

namespace {

// What a module with echo on sends back for a command and one info line.
std::string Echoed(const std::string& command, const std::string& info) {
  // The command brings its own "\r", so "AT+CREG?\r" reads back as "AT+CREG?\r\r\n", then the info
  // line, an empty line and OK. Pass the command with that "\r": the parsers look for the echo in
  // this form, and an answer without it counts as not understood.
  return command + "\r\n" + info + "\r\n\r\nOK\r\n";
}

// The report is short on purpose: the late-answer test below compares everything after the tag,
// including the blank that follows the colon.
const char* kGsmServingReport = "#MONI: Lumina Mobile BSIC:52";

// A comma or bracket inside quotes belongs to its field, and the outer quotes are dropped.
// Splitting keeps positions: "1,,3" gives three fields with an empty middle one, so a caller can
// still count fields from the left.
TEST(AnswerText, FieldsKeepQuotedCommasAndBrackets) {
  struct Case {
    const char* params;
    std::vector<std::string> fields;
  };
  // Blanks around an unquoted field are trimmed. A quote followed by something other than a comma
  // does not close the name, and a name whose closing quote never comes runs to the end of the
  // text. Empty input gives one empty field, not an empty list.
  const Case cases[] = {
      {"0,0,\"Lumina Mobile\",7", {"0", "0", "Lumina Mobile", "7"}},
      {"0,0,\"Op, Inc. (Test)\",2", {"0", "0", "Op, Inc. (Test)", "2"}},
      {"0, 2, 22201 , 7", {"0", "2", "22201", "7"}},
      {"\"a \"b\" c\",1", {"a \"b\" c", "1"}},  // a quote inside a name
      {"\"unterminated, name", {"unterminated, name"}},
      {"", {""}},
      {"1,,3", {"1", "", "3"}},
  };
  for (const Case& c : cases) {
    // The trace puts the row's input into the failure message, since the line number is the same
    // for each row of the loop.
    SCOPED_TRACE(c.params);
    std::vector<std::string> got;
    // Only the text of a field is compared here; what else a Field carries is not checked by this
    // table.
    for (const Field& f : SplitFields(c.params)) got.push_back(f.text);
    EXPECT_EQ(got, c.fields);
  }
  // LeadingInt takes the number at the front and ignores what follows it, gives 0 when there is
  // none, and clamps at INT32_MAX instead of wrapping. A result of 0 therefore does not tell "0"
  // from "abc".
  EXPECT_EQ(LeadingInt("  -12x"), -12);
  EXPECT_EQ(LeadingInt("abc"), 0);
  EXPECT_EQ(LeadingInt("99999999999999999999"), INT32_MAX);
  // WholeInt is the strict one: blanks around the number are allowed, but "1a" and empty text give
  // no value, so a caller can tell a missing number from a zero.
  EXPECT_EQ(WholeInt(" 10 "), 10);
  EXPECT_FALSE(WholeInt("1a"));
  EXPECT_FALSE(WholeInt(""));
  // Both occurrences are rewritten, not just the first.
  EXPECT_EQ(FixDbm("PWR:-68dbm dbm"), "PWR:-68dBm dBm");
}

// The answer to AT+CREG? carries the reporting mode first and the registration state second, so
// the state is read after the first comma. For "2,1,..." the state is 1, not 2.
TEST(AnalyzerParse, Registration) {
  struct Case {
    std::string read;
    // Tells whether the echo and the tagged line were found. An answer can be understood and still
    // hold no state, as "+CREG: 0" shows.
    bool understood;
    // The value 100 stands for "no state read", whether the answer was not understood, had no
    // second field, or held "x" there.
    int stat;
    // Everything after the first comma with the leading blank removed, so location fields and
    // their quotes stay in the text even though only the first number becomes the state.
    const char* statText;
  };
  const std::string cmd = "AT+CREG?\r";
  const Case cases[] = {
      {Echoed(cmd, "+CREG: 0,1"), true, 1, "1"},
      {Echoed(cmd, "+CREG: 2,1,\"1A2B\",\"01C3D4E5\",7"), true, 1, "1,\"1A2B\",\"01C3D4E5\",7"},
      {Echoed(cmd, "+CREG: 1,5"), true, 5, "5"},
      {Echoed(cmd, "+CREG: 0, 2"), true, 2, "2"},                  // a blank after the comma
      {Echoed(cmd, "+CREG: 0,10"), true, 10, "10"},                // stat 10, not 1
      {Echoed(cmd, "+CREG: 2,6,\"00C3\",\"0000A1B2\",7"), true, 6, "6,\"00C3\",\"0000A1B2\",7"},
      {Echoed(cmd, "+CREG: 0"), true, 100, ""},                    // no stat field
      {Echoed(cmd, "+CREG: 0,x"), true, 100, "x"},
      {"\r\n+CREG: 0,1\r\n\r\nOK\r\n", false, 100, ""},             // echo off
      {cmd + "\r\nERROR\r\n", false, 100, ""},
      {cmd + "\r\n+CREG: 0,1", true, 1, "1"},                      // the line's end not read yet
      // No blank after the colon.
      {Echoed(cmd, "+CREG:2,1,\"1A2B\",\"00C3\""), true, 1, "1,\"1A2B\",\"00C3\""},
      {Echoed(cmd, "+CREG:0,5"), true, 5, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    CregAnswer a = ParseCregAnswer(c.read);
    EXPECT_EQ(a.understood, c.understood);
    EXPECT_EQ(a.stat, c.stat);
    EXPECT_EQ(a.statText, c.statText);
  }
  EXPECT_STREQ(RegistrationLookFor(1).text, "Registered, Home Network");
  // The parentheses around Rgb{...} are needed: the preprocessor does not group by braces, so the
  // commas inside would otherwise split the value into extra macro arguments.
  EXPECT_EQ(RegistrationLookFor(1).lamp, (Rgb{0, 255, 0}));
  EXPECT_EQ(RegistrationLookFor(3).textColour, (Rgb{128, 0, 0}));
  EXPECT_EQ(RegistrationLookFor(5).lamp, (Rgb{0, 0, 255}));
  // States without a look of their own share a grey lamp and dashes. That covers 6 and 10, which
  // the parser does return, and its placeholder 100.
  for (int other : {4, 6, 10, 100, -1}) {
    EXPECT_STREQ(RegistrationLookFor(other).text, "- - -");
    EXPECT_EQ(RegistrationLookFor(other).lamp, (Rgb{192, 192, 192}));
  }
}

TEST(AnalyzerParse, OperatorNameTable) {
  // The table is written out raw because Echoed puts a single info line after the command, while
  // this answer has one line per operator. The last entry is followed directly by the closing
  // empty line and OK.
  const std::string table =
      "AT+COPN\r\r\n+COPN: \"22201\",\"Lumina Mobile\"\r\n+COPN: \"22210\",\"Corvane, S.p.A. (IT)\"\r\n"
      "+COPN: \"22288\", \"Iskra\"\r\n+COPN: \"22299\",\"Last \"Net\"\"\r\n\r\nOK\r\n";
  EXPECT_TRUE(CopnComplete(table));
  // The six characters cut off are "\r\nOK\r\n". The entries are then still whole, so this shows
  // that completeness hangs on the final OK and not on the last entry having arrived.
  EXPECT_FALSE(CopnComplete(table.substr(0, table.size() - 6)));
  struct Case {
    const char* key;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"22201", "Lumina Mobile"},
      {"22210", "Corvane, S.p.A. (IT)"},
      {"22288", "Iskra"},            // a blank after the comma
      {"22299", "Last \"Net\""},     // the last entry, a quote in its name
      {"2220", std::nullopt},        // a prefix of a code is no code
      {"31026", std::nullopt},
      {"", std::nullopt},
  };
  // A lookup must match the whole code: "2220" begins three of the codes yet finds nothing, and an
  // empty key does not fall on the first entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(CopnLookup(table, c.key), c.name);
  }
}

// The fields are mode, name format, operator name or code, and access technology. Modules leave
// fields off from the right, so the parser reports separately which of them were there.
TEST(AnalyzerParse, OperatorAndAccessTechnology) {
  struct Case {
    std::string info;
    // Manual is set for mode 1 but not for 0 or 4. An operator field that is present but empty
    // counts as no operator.
    bool understood, manual, hasOperator;
    const char* name;
    bool hasAct;
    // This is separate from hasAct because the field can be there without being a number: for "x",
    // hasAct is true and act is empty. With the field left off, both say so.
    std::optional<int> act;
  };
  const Case cases[] = {
      {"+COPS: 0,0,\"Lumina Mobile\",7", true, false, true, "Lumina Mobile", true, 7},
      {"+COPS: 1,0,\"Lumina Mobile\",7", true, true, true, "Lumina Mobile", true, 7},
      {"+COPS: 0", true, false, false, "", false, std::nullopt},  // not registered
      {"+COPS: 4,0,\"Op, Inc. (Test)\",2", true, false, true, "Op, Inc. (Test)", true, 2},
      {"+COPS: 0,2,22201,7", true, false, true, "22201", true, 7},  // numeric, unquoted
      {"+COPS: 0,2,\"22201\",9", true, false, true, "22201", true, 9},
      {"+COPS: 0,0,\"Old GSM\"", true, false, true, "Old GSM", false, std::nullopt},
      {"+COPS: 0,0,\"\",7", true, false, false, "", false, std::nullopt},
      {"+COPS: 0,0", true, false, false, "", false, std::nullopt},
      {"+COPS: 1,0,\"Lumina Mobile\",x", true, true, true, "Lumina Mobile", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    CopsAnswer a = ParseCopsAnswer(Echoed("AT+COPS?\r", c.info));
    EXPECT_EQ(a.understood, c.understood);
    EXPECT_EQ(a.manual, c.manual);
    EXPECT_EQ(a.hasOperator, c.hasOperator);
    EXPECT_EQ(a.operatorName, c.name);
    EXPECT_EQ(a.hasAct, c.hasAct);
    EXPECT_EQ(a.act, c.act);
  }
  // Without the echo the answer is refused although its +COPS line is well formed, for it could
  // belong to another command.
  EXPECT_FALSE(ParseCopsAnswer("\r\n+COPS: 0,0,\"X\",7\r\n\r\nOK\r\n").understood);  // echo off
  EXPECT_FALSE(ParseCopsAnswer("AT+COPS?\r\r\n+CME ERROR: 10\r\n").understood);

  struct Tech {
    int act;
    const char* technology;
    const char* name;
  };
  const Tech techs[] = {{0, "2G", "GSM"},           {1, "2G", "GSM Compact"},
                        {2, "3G", "UTRAN"},         {3, "2G", "GSM w/EGPRS"},
                        {4, "3G", "UTRAN w/HSDPA"}, {5, "3G", "UTRAN w/HSUPA"},
                        {6, "3G", "UTRAN w/HSDPA and HSUPA"}, {7, "4G", "E-UTRAN"}};
  for (const Tech& t : techs) {
    // ASSERT rather than EXPECT, since the lines below dereference the result and must not run on
    // an empty one.
    ASSERT_TRUE(AccessTechFor(t.act)) << t.act;
    EXPECT_STREQ(AccessTechFor(t.act)->technology, t.technology);
    EXPECT_STREQ(AccessTechFor(t.act)->name, t.name);
  }
  // Values 8 and 9 have no row in this table, although OperatorAccessTechText, tested further
  // down, has texts for them. The two tables are separate and a change to one does not reach the
  // other.
  for (int other : {-1, 8, 9, 10, 13}) EXPECT_FALSE(AccessTechFor(other)) << other;
}

// The scan answer is a list of bracketed entries (state, long name, short name, numeric code,
// access technology), followed by an empty field and two lists of supported modes and formats.
// Those last lists are bracketed too, so the parser has to tell them from entries.
TEST(AnalyzerParse, OperatorScan) {
  auto scan = [](const std::string& info, int current = -1) {
    return ParseOperatorList("AT+COPS=?\r\r\n" + info + "\r\n\r\nOK\r\n", current);
  };
  struct Case {
    const char* info;
    // The access technology now in use, or -1 when it is not known. It decides whether an entry
    // marked 2 (current) keeps its mark: with 7 in use, an entry on 7 stays 2 while the same
    // operator on 2 becomes 1.
    int current;
    // An access technology of -1 in an expected entry means that the module named none, and an
    // empty short name covers both a missing field and "".
    std::vector<OperatorEntry> entries;
  };
  const Case cases[] = {
      {"+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",7),(1,\"Corvane\",\"Corvane\",\"22210\",2),"
       "(3,\"Iskra Net\",\"ISKRA\",\"22288\",0),,(0-4),(0-2)",
       7,
       {{2, "Lumina Mobile", "Lumina", "22201", 7},
        {1, "Corvane", "Corvane", "22210", 2},
        {3, "Iskra Net", "ISKRA", "22288", 0}}},
      // Empty short names, written both ways; no AcT.
      {"+COPS: (1,\"Long One\",,\"22210\",2),(0,\"Long Two\",\"\",\"22211\"),,(0,1,2,3,4),(0,1,2)",
       -1,
       {{1, "Long One", "", "22210", 2}, {0, "Long Two", "", "22211", -1}}},
      // Names holding commas and brackets; blanks between the fields.
      {"+COPS: (1, \"Op, Inc. (Test)\", \"O(T)\", \"22230\", 8),(1,\"NB,1\",\"NB\",\"22231\",9),,(0-4),(0-2)",
       -1,
       {{1, "Op, Inc. (Test)", "O(T)", "22230", 8}, {1, "NB,1", "NB", "22231", 9}}},
      // The current operator on another technology is listed as available...
      {"+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",2),,(0-4),(0-2)", 7,
       {{1, "Lumina Mobile", "Lumina", "22201", 2}}},
      // ... but not when the technology in use is unknown, or the entry names none.
      {"+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",2),,(0-4),(0-2)", -1,
       {{2, "Lumina Mobile", "Lumina", "22201", 2}}},
      {"+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\"),,(0-4),(0-2)", 7,
       {{2, "Lumina Mobile", "Lumina", "22201", -1}}},
      // An empty list.
      {"+COPS: ,,(0-4),(0-2)", 7, {}},
      {"+COPS: ", 7, {}},
      // A module that leaves out the empty field: its mode list is no entry.
      {"+COPS: (1,\"A\",\"A\",\"22201\",7),(0,1,2,3,4),(0,1,2)", -1, {{1, "A", "A", "22201", 7}}},
      // A line cut inside an entry keeps the entries before it.
      {"+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",7),(1,\"Corv", -1,
       {{2, "Lumina Mobile", "Lumina", "22201", 7}}},
      // An entry that cannot be read (no numeric code, no long name, no
      // stat) is passed over; the entries after it are still read.
      {"+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",7),(1,\"Corvane\",\"Corvane\"),"
       "(1,\"Nine\",\"9\",,2),(x,\"Bad\",\"B\",\"22299\",2),(3,\"Iskra Net\",\"ISKRA\",\"22288\",0),,(0-4),(0-2)",
       -1,
       {{2, "Lumina Mobile", "Lumina", "22201", 7}, {3, "Iskra Net", "ISKRA", "22288", 0}}},
      // A stray ")" before the AcT, or a missing one, does not take in the
      // next entry.
      {"+COPS: (1,\"Corvane\",\"Corvane\",\"22210\"),7),(3,\"Iskra Net\",\"ISKRA\",\"22288\",0),,(0-4),(0-2)",
       -1,
       {{1, "Corvane", "Corvane", "22210", 7}, {3, "Iskra Net", "ISKRA", "22288", 0}}},
      {"+COPS: (1,\"Corvane\",\"Corvane\",\"22210\",)2),(3,\"Iskra Net\",\"ISKRA\",\"22288\",0),,(0-4),(0-2)",
       -1,
       {{1, "Corvane", "Corvane", "22210", 2}, {3, "Iskra Net", "ISKRA", "22288", 0}}},
      {"+COPS: (1,\"Corvane\",\"Corvane\",\"22210\",2,(3,\"Iskra Net\",\"ISKRA\",\"22288\",0),,(0-4),(0-2)",
       -1,
       {{1, "Corvane", "Corvane", "22210", 2}, {3, "Iskra Net", "ISKRA", "22288", 0}}},
      // One list over several lines, or several "+COPS:" lines, with an
      // unsolicited line in between.
      {"+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",7),\r\n(1,\"Corvane\",\"Corvane\",\"22210\",2)\r\n"
       "+CREG: 1\r\n,(3,\"Iskra Net\",\"ISKRA\",\"22288\",0),,(0-4),(0-2)",
       -1,
       {{2, "Lumina Mobile", "Lumina", "22201", 7},
        {1, "Corvane", "Corvane", "22210", 2},
        {3, "Iskra Net", "ISKRA", "22288", 0}}},
      {"+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",7)\r\n+COPS: (1,\"Corvane\",\"Corvane\",\"22210\",2)\r\n"
       "+COPS: ,,(0-4),(0-2)",
       -1,
       {{2, "Lumina Mobile", "Lumina", "22201", 7}, {1, "Corvane", "Corvane", "22210", 2}}},
      // A bare numeric code of a module that does not quote it.
      {"+COPS: (1,\"Corvane\",\"\",22210,2),,(0-4),(0-2)", -1, {{1, "Corvane", "", "22210", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    OperatorList list = scan(c.info, c.current);
    // Each row here has its echo and a +COPS line, so it counts as understood even when no entry
    // comes out. Callers can thus tell an empty scan from a failed one, which the two checks after
    // the loop cover.
    EXPECT_TRUE(list.understood);
    EXPECT_EQ(list.entries, c.entries);
  }
  EXPECT_FALSE(ParseOperatorList("\r\n+COPS: (1,\"A\",\"A\",\"1\",7)\r\n\r\nOK\r\n", -1).understood);
  EXPECT_FALSE(ParseOperatorList("AT+COPS=?\r\r\n+CME ERROR: 30\r\n", -1).understood);

  // The short name is added in brackets only when there is one, so an empty one leaves no "()"
  // behind.
  EXPECT_EQ(OperatorColumnText({1, "Long", "", "1", 7}), "Long");
  EXPECT_EQ(OperatorColumnText({1, "Long", "Short", "1", 7}), "Long (Short)");
  const std::pair<int, const char*> avail[] = {{0, "unknown"}, {1, "available"}, {2, "current"},
                                               {3, "forbidden"}, {4, "- - -"}, {-1, "- - -"}};
  for (auto [v, text] : avail) EXPECT_STREQ(AvailabilityText(v), text);
  const std::pair<int, const char*> acts[] = {{0, "GSM"}, {7, "E-UTRAN"}, {8, "CAT M1"},
                                              {9, "NB IoT"}, {10, "- - -"}, {-1, "- - -"}};
  for (auto [v, text] : acts) EXPECT_STREQ(OperatorAccessTechText(v), text);
  // Only the state matters for these four: unknown (0) and available (1) can be chosen, current
  // (2) and forbidden (3) cannot.
  EXPECT_TRUE(CanSelect({0, "", "", "", -1}));
  EXPECT_TRUE(CanSelect({1, "", "", "", -1}));
  EXPECT_FALSE(CanSelect({2, "", "", "", -1}));
  EXPECT_FALSE(CanSelect({3, "", "", "", -1}));

  // The wait depends on the model name and is in milliseconds, so 120000 is two minutes. A name is
  // matched by a part of it, as "WX446-EU" shows, and when two known names occur together WX446
  // goes before DQ705.
  EXPECT_EQ(OperatorListTimeoutMs("HV910"), 120000u);
  EXPECT_EQ(OperatorListTimeoutMs("WX446-EU"), 150000u);
  EXPECT_EQ(OperatorListTimeoutMs("DQ705"), 1000000u);
  EXPECT_EQ(OperatorListTimeoutMs("WX446 DQ705"), 150000u);

  // Mode 1 selects by hand and format 0 means the long name, sent in quotes so that its commas do
  // no harm. An access technology of -1 drops the last field and its comma.
  EXPECT_EQ(SelectOperatorCommand({1, "Corvane", "C", "22210", 7}), "AT+COPS=1,0,\"Corvane\",7\r");
  EXPECT_EQ(SelectOperatorCommand({1, "Op, Inc. (X)", "", "22230", -1}), "AT+COPS=1,0,\"Op, Inc. (X)\"\r");
  // A quote would end the name field early and a "\r" would end the command line, leaving the rest
  // to be taken as a command of its own. Such a name gives no command at all, so the caller has to
  // check the result before sending.
  EXPECT_FALSE(SelectOperatorCommand({1, "Bad\"Name", "", "1", 7}));
  EXPECT_FALSE(SelectOperatorCommand({1, "Bad\rAT+CFUN=0", "", "1", 7}));
}

// Supported modes come as a list or a range, tagged or bare, and the current mode as a single
// number. Both must be tied to the echo of the command that asked.
TEST(AnalyzerParse, NetworkModeLists) {
  struct Case {
    const char* list;
    // Values that must not be in the set. They catch matching by digits instead of by number:
    // "(28)" must contain neither 2 nor 8, and "(12,22,...)" neither 1 nor 2.
    std::vector<int> in, out;
  };
  const Case cases[] = {
      {"(0-2)", {0, 1, 2}, {3}},
      {"(0,2)", {0, 2}, {1}},
      {"(12,22,25,28,29,30,31)", {12, 22, 25, 28, 29, 30, 31}, {1, 2, 21, 32}},
      {"(28)", {28}, {12, 2, 8}},
      {"( 12 , 25 )", {12, 25}, {22}},
      {"(28-31)", {28, 29, 30, 31}, {25}},
      {"()", {}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    ValueSet set = ValueSet::Parse(c.list);
    for (int v : c.in) EXPECT_TRUE(set.Contains(v)) << v;
    for (int v : c.out) EXPECT_FALSE(set.Contains(v)) << v;
  }
  auto list = ParseWs46List(Echoed("AT#WS46=?\r", "#WS46: (0-2)"), "AT#WS46=?\r", "#WS46:");
  ASSERT_TRUE(list);
  // The answer reads "(0-2)", so 1 is in the set only if the range was expanded.
  EXPECT_TRUE(list->Contains(1));
  EXPECT_FALSE(ParseWs46List("\r\n#WS46: (0-2)\r\n\r\nOK\r\n", "AT#WS46=?\r", "#WS46:"));
  // A module that sends the list bare.
  auto bare = ParseWs46List(Echoed("AT+WS46=?\r", "(12,22,25)"), "AT+WS46=?\r", "+WS46:");
  // Stops the test before the set is dereferenced in the loop below.
  ASSERT_TRUE(bare);
  for (int v : {12, 22, 25}) EXPECT_TRUE(bare->Contains(v)) << v;
  EXPECT_FALSE(bare->Contains(28));
  EXPECT_FALSE(ParseWs46List("AT+WS46=?\r\r\nERROR\r\n", "AT+WS46=?\r", "+WS46:"));
  EXPECT_EQ(ParseWs46Current(Echoed("AT+WS46?\r", "+WS46: 25"), "AT+WS46?\r", "+WS46:"), 25);
  EXPECT_EQ(ParseWs46Current(Echoed("AT#WS46?\r", "#WS46: 1"), "AT#WS46?\r", "#WS46:"), 1);
  // A tagged line whose value is no number gives -1, while an answer without a usable line gives
  // no value. The first says the module replied, the second that it did not.
  EXPECT_EQ(ParseWs46Current(Echoed("AT+WS46?\r", "+WS46: x"), "AT+WS46?\r", "+WS46:"), -1);
  EXPECT_FALSE(ParseWs46Current("AT+WS46?\r\r\nERROR\r\n", "AT+WS46?\r", "+WS46:"));
  // A module that sends the value bare, as it sends the list (a phone
  // simulator: "AT+WS46?\r\r\n12\r\n\r\nOK\r\n"); only a number counts.
  const struct {
    const char* read;
    const char* command;
    // Empty where no bare number may be taken: a result code, "12,3", or a line without the echo
    // before it.
    std::optional<int> value;
  } bareCases[] = {
      {"AT+WS46?\r\r\n12\r\n\r\nOK\r\n", "AT+WS46?\r", 12},
      {"AT#WS46?\r\r\n1\r\n\r\nOK\r\n", "AT#WS46?\r", 1},
      {"AT+WS46?\r\r\n 25 \r\n", "AT+WS46?\r", 25},
      {"\r\n(12)\r\n\r\nOK\r\nAT+WS46?\r\r\n12\r\n", "AT+WS46?\r", 12},  // the list's late answer first
      {"AT+WS46?\r\r\nOK\r\n", "AT+WS46?\r", std::nullopt},
      {"AT+WS46?\r\r\n+CME ERROR: 4\r\n", "AT+WS46?\r", std::nullopt},
      {"AT+WS46?\r\r\n12,3\r\n", "AT+WS46?\r", std::nullopt},
      {"\r\n12\r\n\r\nOK\r\n", "AT+WS46?\r", std::nullopt},  // no echo: whose answer is it?
  };
  for (const auto& c : bareCases) {
    SCOPED_TRACE(c.read);
    // The character after "AT" tells the two command families apart: index 2 is '#' in "AT#WS46?"
    // and '+' in "AT+WS46?", and the tag expected in the answer follows from it.
    EXPECT_EQ(ParseWs46Current(c.read, c.command, c.command[2] == '#' ? "#WS46:" : "+WS46:"), c.value);
  }
  EXPECT_STREQ(NetworkModeText(25), "25 - GERAN / UTRAN / E-UTRAN");
  EXPECT_STREQ(IotTechText(2), "2 - CAT-M1 / NB-IoT");
}

// An earlier command's answer that came after its wait stands before this
// command's echo in the read: it is no answer to this one.
TEST(AnalyzerParse, AnAnswerIsTheOneAfterItsOwnEcho) {
  // A complete answer without an echo, as it looks when its command's own read ended too early. It
  // uses the +WS46: tag, so a search by tag alone would find it first.
  const std::string lateList = "\r\n+WS46: (12,22,25,28,29,30,31)\r\n\r\nOK\r\n";
  EXPECT_EQ(ParseWs46Current(lateList + Echoed("AT#WS46?\r", "#WS46: 2"), "AT#WS46?\r", "#WS46:"), 2);
  // Here the late list and the wanted line carry the same tag, so only their place relative to the
  // echo tells them apart.
  EXPECT_EQ(ParseWs46Current(lateList + Echoed("AT+WS46?\r", "+WS46: 28"), "AT+WS46?\r", "+WS46:"), 28);
  // The same command's late answer, with its echo, then this one's.
  EXPECT_EQ(ParseWs46Current(Echoed("AT+WS46?\r", "+WS46: 25") + Echoed("AT+WS46?\r", "+WS46: 28"),
                             "AT+WS46?\r", "+WS46:"),
            28);
  const CopsAnswer cops =
      ParseCopsAnswer("\r\n+CREG: 0,1\r\n\r\nOK\r\n" + Echoed("AT+COPS?\r", "+COPS: 0,0,\"Lumina Mobile\",7"));
  EXPECT_TRUE(cops.understood);
  EXPECT_EQ(cops.operatorName, "Lumina Mobile");
  // The stray OK stands before the echo and must not be taken for the end of this report.
  EXPECT_EQ(ServingCellText("\r\nOK\r\n" + Echoed("AT#MONI\r", kGsmServingReport)),
            " Lumina Mobile BSIC:52");
  // The late answer alone, this one not yet come: not understood.
  EXPECT_FALSE(ParseWs46Current(lateList + "AT+WS46?\r", "AT+WS46?\r", "+WS46:"));
  // With no echo in the read there is no point to start from, so the list is not used even though
  // its tag fits.
  EXPECT_FALSE(ParseWs46Current(lateList, "AT+WS46?\r", "+WS46:"));
}

// ---- Cells -------------------------------------------------------------------

const char* kGsmServing = "#MONI: Lumina Mobile BSIC:52 RxQual:0 LAC:1A2B Id:3C4D ARFCN:48 PWR:-68dbm TA:0";
// This line serves as the first row of the 3G table test, which expects each mark's value in its
// own field. It keeps the "#MONI: " tag because the table parser is fed whole module lines.
const char* kUmtsServing =
    "#MONI: Lumina Mobile PSC:123 RSCP:-75 LAC:1A2B Id:3C4D5E EcIo:-3.5 UARFCN:10737 PWR:-72dbm "
    "DRX:64 SCR:1968";
const char* kLteServing =
    "#MONI: Lumina Mobile RSRP:-95 RSRQ:-8 TAC:1A2B Id:01C3D4E5 EARFCN:6300 PWR:-67dbm DRX:128";

// The serving cell text is whatever follows the tag, unchanged: "dbm" keeps its spelling and the
// leading blank stays. Where there is no report, the result is "- - -" and not an empty string.
TEST(CellParse, ServingCell) {
  struct Case {
    std::string read;
    const char* text;
  };
  // A result code is refused only when it is the whole word: "OK" is no report, but "OKAPI cell"
  // is one although it begins with the same letters.
  const Case cases[] = {
      {Echoed("AT#MONI\r", kGsmServing), " Lumina Mobile BSIC:52 RxQual:0 LAC:1A2B Id:3C4D ARFCN:48 PWR:-68dbm TA:0"},
      {Echoed("AT#MONI\r", kLteServing), " Lumina Mobile RSRP:-95 RSRQ:-8 TAC:1A2B Id:01C3D4E5 EARFCN:6300 PWR:-67dbm DRX:128"},
      {Echoed("AT#MONI\r", "#MONI: "), " "},  // the blank after the colon stays
      {Echoed("AT#MONI\r", "#MONI:"), "- - -"},
      {"\r\n#MONI: Lumina Mobile\r\n\r\nOK\r\n", "- - -"},  // echo off
      {"AT#MONI\r\r\nERROR\r\n", "- - -"},
      // A result code after the tag is no report.
      {"AT#MONI\r\r\n#MONI: +CME ERROR: 10\r\n\r\nOK\r\n", "- - -"},
      {"AT#MONI\r\r\n#MONI: +CME ERROR: 10\r\n", "- - -"},
      {Echoed("AT#MONI\r", "#MONI: ERROR"), "- - -"},
      {Echoed("AT#MONI\r", "#MONI: OK"), "- - -"},
      {Echoed("AT#MONI\r", "#MONI: RING"), "- - -"},
      {Echoed("AT#MONI\r", "#MONI: OKAPI cell"), " OKAPI cell"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(ServingCellText(c.read), c.text);
  }
  // The two blanks after the colon are the label's own and the one kept from the report. The
  // spelling of dBm is put right here, not when the report is parsed.
  EXPECT_EQ(ServingCellLine(" X PWR:-68dbm"), "Serving Cell:  X PWR:-68dBm");
  EXPECT_EQ(CellsTitle("E-UTRAN", "4G"), "Access Technology Selected: E-UTRAN    ( 4G )");
  // The class number picks the table form used by CellTableText and CellColumns: 1 for 2G, 2 for
  // 3G, 3 for 4G. Any text without a row, the empty one included, falls to 4.
  const std::pair<const char*, int> classes[] = {{"2G", 1}, {"3G", 2}, {"4G", 3}, {"- - -", 4}, {"", 4}};
  for (auto [t, c] : classes) EXPECT_EQ(TechnologyClass(t), c) << t;
  EXPECT_TRUE(IsNamedModel("RZ337-B"));
  EXPECT_FALSE(IsNamedModel("HV910"));
}

// A 2G cell table as the module sends it after AT#MONI=7.
std::string GsmTable(const std::vector<std::string>& rows) {
  // The heading line carries the tag like the rows do, and the table parser needs it: the "no
  // header" row below is not understood.
  std::string s = "AT#MONI\r\r\n#MONI: Cell  BSIC  LAC  CellId  ARFCN    Power  C1  C2  TA  RxQual  PLMN\r\n";
  for (const std::string& r : rows) s += "#MONI: " + r + "\r\n";
  // The last row already ends in "\r\n", so the "\r\n" added here forms the empty line that closes
  // the table. CellTableText returns an empty string when that line is missing.
  return s + "\r\nOK\r\n";
}

// Reading goes in two steps: CellTableText cuts the table out of the read, then ParseGsmTable
// turns it into rows. Both take the named-model flag, and they must be given the same one.
TEST(CellParse, GsmTable) {
  // The fields stand in the order of the table's heading, and the power is expected with "dBm"
  // although the module sends "dbm".
  const GsmCellInfo serving{"S", "52", "1A2B", "3C4D", "48", "-68dBm", "37", "37", "0", "0", "Lumina Mobile"};
  // A neighbour row stops after C2, so its TA, RxQual and PLMN are expected empty rather than
  // shifted or filled from the row above.
  const GsmCellInfo n1{"N1", "17", "1A2B", "3C4E", "52", "-80dBm", "25", "25", "", "", ""};
  const GsmCellInfo n2{"N2", "33", "1A2C", "3C50", "119", "-87dBm", "18", "18", "", "", ""};
  struct Case {
    const char* what;
    std::string read;
    bool named;
    // True as soon as the heading is found, even with no rows. A bad row does not turn it false;
    // it ends the table and the rows before it are kept.
    bool understood;
    std::vector<GsmCellInfo> rows;
  };
  const std::string s = " S     52  1A2B    3C4D     48   -68dbm  37  37   0       0  Lumina Mobile";
  const std::string r1 = "N1     17  1A2B    3C4E     52   -80dbm  25  25";
  const std::string r2 = "N2     33  1A2C    3C50    119   -87dbm  18  18";
  // A row that does not fit stops the reading, so r2 is not picked up after a bad N1 even though
  // r2 is whole. This differs from the operator scan, which passes over a bad entry and goes on.
  const Case cases[] = {
      {"serving and neighbours", GsmTable({s, r1, r2}), false, true, {serving, n1, n2}},
      {"named model", GsmTable({s, r1, r2}), true, true, {serving, n1, n2}},
      {"neighbour rows ending in a blank", GsmTable({s, r1 + " ", r2 + " "}), false, true, {serving, n1, n2}},
      {"header only", GsmTable({}), false, true, {}},
      {"more after a neighbour's C2 ends the table", GsmTable({s, r1 + " 9 9", r2}), false, true, {serving, n1}},
      {"a row cut short ends the table", GsmTable({s, "N1 17 1A2B", r2}), false, true, {serving}},
      {"no header", "AT#MONI\r\r\n#MONI: " + s + "\r\n\r\nOK\r\n", false, false, {}},
      {"the table quoted", "AT#MONI\r\r\n#MONI: \"Cell  BSIC  LAC  CellId\r\n#MONI: " + s + "\"\r\n\r\nOK\r\n",
       false, true, {serving}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = CellTableText(c.read, 1, c.named);
    std::vector<GsmCellInfo> rows;
    EXPECT_EQ(ParseGsmTable(text, c.named, rows), c.understood);
    EXPECT_EQ(rows, c.rows);
  }
  // The named models' C2 runs to the end of its line.
  std::vector<GsmCellInfo> rows;
  // The same extra text that ends the table for other models becomes part of C2 here: "25 9"
  // instead of "25". So the flag changes the result, not only the way the text is cut.
  ParseGsmTable(CellTableText(GsmTable({s, r1 + " 9"}), 1, true), true, rows);
  // The size is asserted because the next line reads the second row.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].c2, "25 9");
  // No blank line: no table.
  EXPECT_EQ(CellTableText("AT#MONI\r\r\n#MONI: Cell  BSIC  LAC\r\n", 1, false), "");
  // A result code after the tag: no table, and nothing a later refresh
  // would show as the serving cell, neither for 2G nor for 3G.
  for (int technologyClass : {1, 2}) {
    const std::string text = CellTableText(Echoed("AT#MONI\r", "#MONI: +CME ERROR: 10"), technologyClass, false);
    std::vector<GsmCellInfo> gsm;
    std::vector<UmtsCellInfo> umts;
    // The class picks the parser that fits the text. Both must refuse it, and the text left over
    // must show as dashes below.
    EXPECT_FALSE(technologyClass == 1 ? ParseGsmTable(text, false, gsm) : ParseUmtsTable(text, umts));
    EXPECT_EQ(TableTextAsServingCell(text), "- - -") << text;
  }
  // Text without a result code passes through unchanged, even a bare heading.
  EXPECT_EQ(TableTextAsServingCell("Cell  BSIC  LAC"), "Cell  BSIC  LAC");
  // For a named model the cut text ends in a blank. The heading-only table is not empty, so
  // calling back() on it is valid.
  EXPECT_EQ(CellTableText(GsmTable({}), 1, true).back(), ' ');
}

// A 3G table has no heading: its first row is the serving cell and carries the operator name, and
// neighbours follow with fewer marks. Values are found by their marks, not by column.
TEST(CellParse, UmtsTable) {
  const UmtsCellInfo serving{"Lumina Mobile", "123", "-75", "1A2B", "3C4D5E", "-3.5", "10737", "-72dBm", "64", "1968"};
  // A neighbour sends no name, LAC, Id, PWR or DRX, so those fields stay empty while the others
  // keep their places.
  const UmtsCellInfo n1{"", "200", "-90", "", "", "-10.0", "10737", "", "", "3200"};
  const std::string neighbour = "#MONI: PSC:200 RSCP:-90 EcIo:-10.0 UARFCN:10737 SCR:3200";
  struct Case {
    const char* what;
    std::string body;
    bool understood;
    std::vector<UmtsCellInfo> rows;
  };
  // Without a serving row the table is not understood, even if a good neighbour row is there. Once
  // the serving row has been read, a neighbour lacking marks only ends the table, and the sound
  // one after it is not reached.
  const Case cases[] = {
      {"serving only", std::string(kUmtsServing), true, {serving}},
      {"serving and a neighbour", std::string(kUmtsServing) + "\r\n" + neighbour, true, {serving, n1}},
      {"no serving row", neighbour, false, {}},
      {"a neighbour without its marks ends the table",
       std::string(kUmtsServing) + "\r\n#MONI: PSC:200 RSCP:-90\r\n" + neighbour, true, {serving}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = CellTableText("AT#MONI\r\r\n" + c.body + "\r\n\r\nOK\r\n", 2, false);
    std::vector<UmtsCellInfo> rows;
    EXPECT_EQ(ParseUmtsTable(text, rows), c.understood);
    EXPECT_EQ(rows, c.rows);
  }
  // The WX446 has one column more than other models in the 3G table, and it comes last, so the
  // positions of the first ten do not depend on the model.
  EXPECT_EQ(CellColumns(2, "WX446").size(), 11u);
  EXPECT_EQ(CellColumns(2, "WX446").back().title, "URA");
  EXPECT_EQ(CellColumns(2, "HV910").size(), 10u);
  EXPECT_EQ(CellColumns(1, "").size(), 11u);
  ASSERT_EQ(CellColumns(3, "").size(), 8u);
  EXPECT_EQ(CellColumns(4, "")[0].title, "- - -");
}

// ---- Bands ---------------------------------------------------------------------

TEST(BandTable, UmtsChannelsAtEveryEdge) {
  // Most edges are tested from both sides, for example 1161 and 1514 outside and 1162 and 1513
  // inside. Some bands also own single channels away from their range: 1887 and 1912 belong to FDD
  // IV, but 1888 between them does not. A null pointer means no band.
  const std::pair<int, const char*> cases[] = {
      {1161, nullptr}, {1162, "1800 MHz (FDD III)"}, {1513, "1800 MHz (FDD III)"}, {1514, nullptr},
      {1536, nullptr}, {1537, "1700 MHz (FDD IV)"}, {1738, "1700 MHz (FDD IV)"}, {1739, nullptr},
      {1887, "1700 MHz (FDD IV)"}, {1912, "1700 MHz (FDD IV)"}, {2087, "1700 MHz (FDD IV)"},
      {1888, nullptr}, {2112, nullptr},
      {2236, nullptr}, {2237, "2600 MHz (FDD VII)"}, {2563, "2600 MHz (FDD VII)"}, {2564, nullptr},
      {2587, "2600 MHz (FDD VII)"}, {2912, "2600 MHz (FDD VII)"}, {2588, nullptr},
      {2936, nullptr}, {2937, "900 MHz (FDD VIII)"}, {3088, "900 MHz (FDD VIII)"}, {3089, nullptr},
      {3111, nullptr}, {3112, "1700 MHz (FDD X)"}, {3388, "1700 MHz (FDD X)"}, {3389, nullptr},
      {3412, "1700 MHz (FDD X)"}, {3687, "1700 MHz (FDD X)"}, {3688, nullptr},
      {3711, nullptr}, {3712, "1500 MHz (FDD XI)"}, {3800, "1500 MHz (FDD XI)"},
      {3812, "1500 MHz (FDD XI)"}, {3813, nullptr},
      {3836, nullptr}, {3837, "700 MHz (FDD XII)"}, {3840, "700 MHz (FDD XII)"},
      {3903, "700 MHz (FDD XII)"}, {3904, nullptr}, {3927, "700 MHz (FDD XII)"},
      {3992, "700 MHz (FDD XII)"}, {3928, nullptr},
      {4016, nullptr}, {4017, "700 MHz (FDD XIII)"}, {4043, "700 MHz (FDD XIII)"}, {4044, nullptr},
      {4067, "700 MHz (FDD XIII)"}, {4092, "700 MHz (FDD XIII)"},
      {4116, nullptr}, {4117, "700 MHz (FDD XIV)"}, {4143, "700 MHz (FDD XIV)"}, {4144, nullptr},
      {4167, "700 MHz (FDD XIV)"}, {4192, "700 MHz (FDD XIV)"},
      {4356, nullptr}, {4357, "850 MHz (FDD V)"}, {4400, "850 MHz (FDD V)"}, {4458, "850 MHz (FDD V)"},
      {4459, nullptr}, {1007, "850 MHz (FDD V)"}, {1087, "850 MHz (FDD V)"}, {1008, nullptr},
      {9236, nullptr}, {9237, "1800 MHz (FDD IX)"}, {9387, "1800 MHz (FDD IX)"}, {9388, nullptr},
      {9661, nullptr}, {9662, "1900 MHz (FDD II)"}, {9938, "1900 MHz (FDD II)"}, {9939, nullptr},
      {412, "1900 MHz (FDD II)"}, {437, "1900 MHz (FDD II)"}, {687, "1900 MHz (FDD II)"},
      {413, nullptr}, {712, nullptr},
      {10561, nullptr}, {10562, "2100 MHz (FDD I)"}, {10838, "2100 MHz (FDD I)"}, {10839, nullptr},
      {9999, nullptr}, {0, nullptr}, {-5, nullptr},
  };
  for (auto [ch, band] : cases) {
    SCOPED_TRACE(ch);
    std::optional<std::string> got = UmtsBandFor(ch);
    if (!band) {
      EXPECT_FALSE(got);
      // Leaves before the text is built below, since joining a null pointer to a std::string is
      // undefined behaviour.
      continue;
    }
    EXPECT_EQ(got, std::string("Current Selected UMTS Band: ") + band);
  }
}

// The channel number alone settles the band except from 512 to 810, where DCS 1800 and PCS 1900
// share numbers and the indicator has to decide.
TEST(BandTable, GsmChannelsAtEveryEdge) {
  struct Case {
    int arfcn;
    // Counts only for channels 512 to 810: 0 and 2 give DCS, 1 and 3 give PCS, and -49, 4 or 5
    // give no band. From 811 to 885 the result is DCS even with -49 or 5.
    int indicator;
    const char* band;
  };
  // The GSM 900 channels lie in two pieces, 0 to 124 and 955 to 1023, and a negative channel is
  // also counted as GSM 900. The gaps, such as 125 to 127, have no band whatever the indicator.
  const Case cases[] = {
      {0, -1, "GSM 900MHz"},    {124, -1, "GSM 900MHz"},  {125, 0, nullptr},        {127, 0, nullptr},
      {128, -1, "GSM 850MHz"},  {251, -1, "GSM 850MHz"},  {252, 0, nullptr},        {511, 0, nullptr},
      {512, 0, "DCS 1800MHz"},  {600, 2, "DCS 1800MHz"},  {810, 0, "DCS 1800MHz"},
      {512, 1, "PCS 1900MHz"},  {600, 3, "PCS 1900MHz"},  {810, 1, "PCS 1900MHz"},
      {600, -49, nullptr},      {600, 4, nullptr},        {600, 5, nullptr},
      {811, -49, "DCS 1800MHz"}, {885, 5, "DCS 1800MHz"}, {886, 0, nullptr},        {954, 0, nullptr},
      {955, 0, "GSM 900MHz"},   {1023, 0, "GSM 900MHz"},  {1024, 0, nullptr},       {-3, 0, "GSM 900MHz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.arfcn) + " " + std::to_string(c.indicator));
    std::optional<std::string> got = GsmBandFor(c.arfcn, c.indicator);
    if (!c.band) {
      EXPECT_FALSE(got);
      continue;
    }
    EXPECT_EQ(got, std::string("Current selected GSM Band: ") + c.band);
  }
  EXPECT_EQ(BandIndicator("1,4"), 1);
  // Only the sign is checked: a negative indicator is outside 0 to 3, so channels 512 to 810 then
  // get no band.
  EXPECT_LT(BandIndicator(""), 0);
}

// The labels are worked out from the shown serving cell line and the module's band answer. Each
// result starts from the reset state, so a band shown earlier does not stay when the new line
// gives none.
TEST(BandTable, LabelsFromTheServingLine) {
  const BandLabels reset;
  // Fills one label and leaves the other in its reset state, so comparing whole BandLabels also
  // proves that the other network's label was cleared.
  auto gsm = [](const char* band) {
    BandLabels l;
    l.gsm = {std::string("Current selected GSM Band: ") + band, true};
    return l;
  };
  auto umts = [](const char* band) {
    BandLabels l;
    l.umts = {std::string("Current Selected UMTS Band: ") + band, true};
    return l;
  };
  struct Case {
    const char* line;
    // The module's band answer, of which the first number is the indicator: "0,4" gives 0 and so
    // DCS for channel 600, while "1" gives PCS. Empty text gives no band for that channel.
    const char* band;
    BandLabels labels;
  };
  // The channel is read between its mark and " PWR:", and without " PWR:" there is no label.
  // "ARFCN:" is also part of "UARFCN:" and "EARFCN:", so a 4G line must not be read as GSM. Text
  // that is no number counts as channel 0, which is a GSM 900 channel.
  const Case cases[] = {
      // UARFCN although the line holds "ARFCN:" inside it.
      {"Serving Cell:  Op PSC:1 UARFCN:10737 PWR:-72dBm DRX:64", "", umts("2100 MHz (FDD I)")},
      {"Serving Cell:  Op UARFCN:3800 PWR:-72dBm", "", umts("1500 MHz (FDD XI)")},
      {"Serving Cell:  Op UARFCN:9999 PWR:-72dBm", "", reset},   // no row: no stale band
      {"Serving Cell:  Op UARFCN:4400", "", reset},              // no " PWR:"
      {"Serving Cell:  Op EARFCN:6300 PWR:-67dBm", "0", reset},
      {"Serving Cell:  Op ARFCN:600 PWR:-68dBm", "1", gsm("PCS 1900MHz")},
      {"Serving Cell:  Op ARFCN:600 PWR:-68dBm", "0,4", gsm("DCS 1800MHz")},
      {"Serving Cell:  Op ARFCN:600 PWR:-68dBm", "", reset},
      {"Serving Cell:  Op ARFCN:0 PWR:-68dBm", "", gsm("GSM 900MHz")},
      {"Serving Cell:  Op ARFCN:x PWR:-68dBm", "", gsm("GSM 900MHz")},  // not a number: 0
      {"Serving Cell:  Op ARFCN: 48 PWR:-68dBm", "", gsm("GSM 900MHz")},
      {"Serving Cell:  Op ARFCN:48", "", reset},
      {"Serving Cell: - - -", "", reset},
  };
  for (const Case& c : cases) {
    // Both inputs go into the trace because several rows share one line and differ only in the
    // band answer.
    SCOPED_TRACE(std::string(c.line) + " / " + c.band);
    EXPECT_EQ(BandLabelsFor(c.line, c.band), c.labels);
  }
}

}  // namespace
