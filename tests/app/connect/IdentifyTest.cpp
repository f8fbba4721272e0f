/*
 * Runs module identification against scripted modules and checks three results of each run: the
 * commands sent and their order, the values parsed, and the bytes handed to the display sink. A
 * script builder sets up a cellular, Bluetooth or Wi-Fi module, a test changes the few answers it
 * is about, and IdRun or a direct call plays it through a fake link. The order of the probes
 * shapes the cases: the Bluetooth test comes first, then the Wi-Fi test, then the cellular
 * queries, and an earlier match can end the run. The script's echo and numeric settings have to
 * agree with the options passed to the identification, because these choose the parsing rules.
 */
#include "Identify.h"

#include <gtest/gtest.h>

#include "FakeLink.h"

namespace {

using Cmds = std::vector<std::string>;

// A plain cellular module. It has no entry for ati4, ATI0 or AT+YLC?, so those probes are refused
// and the run goes on to the full query list. AT+CGMR has an answer but is asked only once
// AT#SWPKGV has been refused, so tests of that path erase the package entry first.
ModuleScript Cellular(bool echo = true, bool numeric = false) {
  ModuleScript m;
  m.echo = echo;
  m.numeric = numeric;
  m.answers = {
      {"AT+CGSN", "356938035643809"},
      {"AT#CIMI", "#CIMI: 310150123456789"},
      {"AT+CCID", "+CCID: \"89390100001234567890123\""},
      {"AT#BND=?", "#BND: (0-9),(0-15)"},
      {"AT#BND?", "#BND: 3,8"},
      {"AT+CGMI", "Zarel"},
      {"AT+CGMM", "LE910C1-EU"},
      {"AT#SWPKGV", "25.30.226-P0F.225200\r\nM0F.223006"},
      {"AT+CGMR", "M0F.223006"},
  };
  return m;
}

// The first three are the Bluetooth, Wi-Fi and YLC probes; the cellular queries proper begin at
// AT+CGSN. AT+CGMR is absent because the package query succeeds.
const Cmds kFullCellular = {"ati4",    "ATI0",    "AT+YLC?", "AT+CGSN", "AT#CIMI", "AT+CCID",
                            "AT#BND=?", "AT#BND?", "AT+CGMI", "AT+CGMM", "AT#SWPKGV"};

// One identification with everything it writes to. A test may preset a field before the run, such
// as an old band, to see whether it is cleared.
struct IdRun {
  FakeLink link;
  RecordingSink sink;
  ModuleIdentity ident;
  IdentityTexts texts;
  // Starts at a value the identification does not give in these tests: 1 stands for an accepted
  // package query, 0 for a refused one. A 7 afterwards therefore shows that the query was not
  // made.
  int swPkgV = 7;

  // The lambda holds its own copy of the script, so a temporary may be passed, and a script
  // changed later for a second run does not affect the first.
  void Go(const ModuleScript& m, IdentifyOptions opt = {}) {
    link.responder = [m](const std::string& w) { return m(w); };
    texts = IdentifyModule(link, &sink, opt, ident, swPkgV);
  }
};

TEST(Identify, CellularWithEchoRunsTheFullSequenceAndParsesEveryAnswer) {
  IdRun r;
  r.Go(Cellular());
  EXPECT_EQ(Commands(r.link), kFullCellular);
  EXPECT_EQ(r.ident.imei, "356938035643809");
  EXPECT_EQ(r.ident.imsi, "310150123456789");
  // The first six digits of 310150123456789; a country with two-digit network codes gives five.
  EXPECT_EQ(r.ident.mccMnc, "310150");  // list-A country: three-digit MNC
  EXPECT_EQ(r.ident.iccid, "8939010000123456789012");  // cut to 22
  EXPECT_EQ(r.ident.bandList, "(0-9),(0-15)");
  EXPECT_EQ(r.ident.band, "3,8");
  // The answer's first line is 25.30.226-P0F.225200; the release is what stands before "-P", and
  // the second line is not used.
  EXPECT_EQ(r.ident.fwRelease, "25.30.226");
  EXPECT_FALSE(r.ident.bluetooth);
  EXPECT_FALSE(r.ident.wifi);
  EXPECT_EQ(r.texts.imei, "356938035643809");
  EXPECT_EQ(r.texts.manufacturer, "Zarel");
  EXPECT_EQ(r.texts.model, "LE910C1-EU");
  EXPECT_EQ(r.texts.firmware, "25.30.226");
  EXPECT_FALSE(r.texts.address);
  EXPECT_EQ(r.swPkgV, 1);
  // every answer read is shown, exactly as read
  EXPECT_NE(r.sink.all.find("AT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n"), std::string::npos);
  EXPECT_NE(r.sink.all.find("AT#SWPKGV\r"), std::string::npos);
}

// A module that answers the final result alone to the identity queries:
// the fields stay empty, with echo, without it, and with unsolicited lines
// before the result; in verbose and in numeric form ("AT+CGSN\r0\r").
TEST(Identify, ABareOkIsNoValue) {
  const struct {
    const char* what;
    bool echo;
    bool numeric;
    const char* answer;  // the raw bytes after the echo
  } cases[] = {
      {"echo", true, false, "\r\nOK\r\n"},
      {"no echo", false, false, "\r\nOK\r\n"},
      {"echo, unsolicited", true, false, "\r\nRING\r\n\r\n+CMTI: \"SM\",3\r\n\r\nOK\r\n"},
      {"no echo, unsolicited", false, false, "\r\nRING\r\n\r\nOK\r\n"},
      {"numeric, echo", true, true, "0\r"},
      {"numeric, no echo", false, true, "0\r"},
      {"numeric, echo, unsolicited", true, true, "+CREG: 1\r\n+CMTI: \"SM\",3\r\n0\r"},
      {"numeric, no echo, unsolicited", false, true, "+CREG: 5\r\n0\r"},
      // A RING's digit between the echo and the result.
      {"numeric, echo, RING", true, true, "2\r0\r"},
      {"numeric, no echo, RING", false, true, "2\r0\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleScript m = Cellular(c.echo, c.numeric);
    // These commands move from the answer table to the raw one, since the bytes after the echo
    // must be exactly those of the case. The band queries and the refused probes keep their usual
    // answers, so the run still follows the full cellular path.
    for (const char* command : {"AT+CGSN", "AT#CIMI", "AT+CCID", "AT+CGMI", "AT+CGMM", "AT#SWPKGV"}) {
      m.answers.erase(command);
      m.raw[command] = c.answer;
    }
    IdRun r;
    // The second option means "no echo", the opposite of the script's flag, hence the negation.
    r.Go(m, IdentifyOptions{c.numeric, !c.echo});
    // Either an unset text or an empty one passes here: the parsing rules with echo return an
    // empty string, those without echo return no value at all.
    EXPECT_EQ(r.texts.imei.value_or(""), "");
    EXPECT_EQ(r.ident.imei, "");
    EXPECT_EQ(r.ident.imsi, "");
    EXPECT_EQ(r.ident.mccMnc, "");
    EXPECT_EQ(r.ident.iccid, "");
    EXPECT_EQ(r.texts.manufacturer.value_or(""), "");
    EXPECT_EQ(r.texts.model.value_or(""), "");
    EXPECT_EQ(r.texts.firmware.value_or(""), "");
    EXPECT_EQ(r.ident.fwRelease, "");
    // Acceptance and content are separate: a bare OK to AT#SWPKGV still counts as an accepted
    // query, although it yields no release.
    EXPECT_EQ(r.swPkgV, 1);
  }
}

// Counterpart of the 310 case: country 222 has two-digit network codes, so 222015123456789 gives
// 222 and 01.
TEST(Identify, ImsiOfATwoDigitCountryGivesFiveCharacters) {
  IdRun r;
  ModuleScript m = Cellular();
  m.answers["AT#CIMI"] = "#CIMI: 222015123456789";
  r.Go(m);
  EXPECT_EQ(r.ident.mccMnc, "22201");
}

TEST(Identify, YlcStateChoosesTheQueries) {
  struct Case {
    const char* ylc;
    Cmds after;  // commands after AT+YLC?
    int swPkgV;
  };
  // State 1 asks for the model alone, so swPkgV keeps its initial 7. State 0 also asks for the
  // package. The blank in "+YLC: 1" means no state is recognised, and the module gets the complete
  // cellular list like one that refused the probe.
  const Case cases[] = {
      {"+YLC:1", {"AT+CGMM"}, 7},
      {"+YLC:0", {"AT+CGMM", "AT#SWPKGV"}, 1},
      {"+YLC: 1", {"AT+CGSN", "AT#CIMI", "AT+CCID", "AT#BND=?", "AT#BND?", "AT+CGMI", "AT+CGMM",
                   "AT#SWPKGV"}, 1},
  };
  for (const Case& c : cases) {
    IdRun r;
    ModuleScript m = Cellular();
    m.answers["AT+YLC?"] = c.ylc;
    r.Go(m);
    Cmds expected = {"ati4", "ATI0", "AT+YLC?"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(Commands(r.link), expected) << c.ylc;
    EXPECT_EQ(r.swPkgV, c.swPkgV) << c.ylc;
  }
}

TEST(Identify, YlcModuleReadsModelAtOffsetEightAndTakesNoPackageText) {
  IdRun r;
  ModuleScript m = Cellular();
  m.answers["AT+YLC?"] = "+YLC:0";
  // Raw bytes follow the echo directly. "AT+CGMM" and its CR take indexes 0 to 7, so the model
  // starts at 8, although a verbose answer normally puts CR LF there and starts its text at 10.
  m.raw["AT+CGMM"] = "YL-100\r\n\r\nOK\r\n";
  r.Go(m);
  EXPECT_EQ(r.texts.model, "YL-100");
  // Unset rather than empty: the script does accept AT#SWPKGV, but the text of its answer is not
  // taken for a YLC module. The IMEI and maker stay blank because their queries are not sent.
  EXPECT_FALSE(r.texts.firmware);
  EXPECT_TRUE(r.ident.imei.empty());
  EXPECT_FALSE(r.texts.manufacturer);
}

TEST(Identify, YlcZeroRevisionAtOffsetTenAfterRefusedPackage) {
  IdRun r;
  ModuleScript m = Cellular(true, true);  // numeric: revision still at 10
  // The leading CR LF puts the tag at index 10, where the state is looked for, even though numeric
  // answers otherwise start at 8. The revision answer below is built the same way.
  m.raw["AT+YLC?"] = "\r\n+YLC:0\r\n0\r";
  m.answers.erase("AT#SWPKGV");
  // The 4 counts as a refusal because it stands alone on the line after "x".
  m.raw["AT#SWPKGV"] = "x\r\n4\r";  // refusal after a line
  m.raw["AT+CGMR"] = "\r\n+CGMR: \"Y1.2\"\r\n0\r";
  r.Go(m, IdentifyOptions{true, false});
  EXPECT_EQ(Commands(r.link).back(), "AT+CGMR");
  EXPECT_EQ(r.texts.firmware, "Y1.2");
  EXPECT_EQ(r.ident.fwRelease, "Y1.2");
  EXPECT_EQ(r.swPkgV, 0);
}

TEST(Identify, RefusedPackageAsksRevisionWithTheQuoteRule) {
  IdRun r;
  ModuleScript m = Cellular();
  m.answers.erase("AT#SWPKGV");
  m.answers["AT+CGMR"] = "+CGMR: \"M0F.223006\"";
  r.Go(m);
  EXPECT_EQ(Commands(r.link).back(), "AT+CGMR");
  EXPECT_EQ(r.texts.firmware, "M0F.223006");
  // The value was 7 before the run, so 0 proves that the refusal was recorded and not just left
  // alone.
  EXPECT_EQ(r.swPkgV, 0);
  // the refused package answer is dropped unshown
  EXPECT_EQ(r.sink.all.find("AT#SWPKGV"), std::string::npos);
}

TEST(Identify, RefusedBandListSendsNoBandQueryAndLeavesBothEmpty) {
  IdRun r;
  r.ident.band = "old";  // from an earlier connection
  ModuleScript m = Cellular();
  m.answers.erase("AT#BND=?");
  r.Go(m);
  Cmds cmds = Commands(r.link);
  EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "AT#BND?"), 0);
  EXPECT_TRUE(r.ident.bandList.empty());
  EXPECT_TRUE(r.ident.band.empty());  // identity starts empty at every identification
  EXPECT_EQ(r.sink.all.find("AT#BND=?"), std::string::npos);
}

TEST(Identify, WithoutEchoDigitAndOkRulesAndNoBandQuery) {
  IdRun r;
  r.Go(Cellular(false), IdentifyOptions{false, true});
  // The list query AT#BND=? is still sent without echo; only the AT#BND? that would follow it is
  // left out.
  Cmds expected = kFullCellular;
  expected.erase(std::find(expected.begin(), expected.end(), "AT#BND?"));
  EXPECT_EQ(Commands(r.link), expected);
  // With no echo to count from, the IMEI is found by its digits, while maker and model are the
  // text in front of the final OK.
  EXPECT_EQ(r.texts.imei, "356938035643809");
  EXPECT_EQ(r.ident.imei, "356938035643809");
  EXPECT_EQ(r.texts.manufacturer, "Zarel");
  EXPECT_EQ(r.texts.model, "LE910C1-EU");
  EXPECT_TRUE(r.ident.imsi.empty());   // not parsed without echo
  EXPECT_TRUE(r.ident.iccid.empty());
  EXPECT_TRUE(r.ident.bandList.empty());
  EXPECT_FALSE(r.texts.firmware);      // package read and shown, not parsed
  EXPECT_EQ(r.swPkgV, 1);
  EXPECT_NE(r.sink.all.find("25.30.226-P0F"), std::string::npos);
}

// Numeric answers have no CR LF between echo and text, so the text starts right after the
// command's CR: index 8 for AT+CGSN, 9 for AT#BND=? and 10 for AT#SWPKGV. The values must equal
// those of the verbose run.
TEST(Identify, NumericResultsUseTheNumericOffsets) {
  IdRun r;
  r.Go(Cellular(true, true), IdentifyOptions{true, false});
  EXPECT_EQ(Commands(r.link), kFullCellular);
  EXPECT_EQ(r.ident.imei, "356938035643809");
  EXPECT_EQ(r.ident.imsi, "310150123456789");
  EXPECT_EQ(r.ident.bandList, "(0-9),(0-15)");
  EXPECT_EQ(r.ident.band, "3,8");
  EXPECT_EQ(r.texts.manufacturer, "Zarel");
  EXPECT_EQ(r.texts.model, "LE910C1-EU");
  EXPECT_EQ(r.texts.firmware, "25.30.226");
}

TEST(Identify, NumericDigitFourInsideAnAnswerIsNotARefusal) {
  IdRun r;
  ModuleScript m = Cellular(true, true);
  r.link.responder = [m, &r](const std::string& w) -> std::vector<Chunk> {
    // Until the second piece comes, the only digits to see are those of "24.4-P1". Taking one of
    // its 4s for the numeric error would drop the answer and send AT+CGMR, which the last-command
    // check would show.
    if (w == "AT#SWPKGV\r")  // the answer arrives in two pieces
      return {{5, "AT#SWPKGV\r24.4-P1\r\n"}, {300, "0\r"}};
    return m(w);
  };
  r.texts = IdentifyModule(r.link, &r.sink, IdentifyOptions{true, false}, r.ident, r.swPkgV);
  EXPECT_EQ(Commands(r.link).back(), "AT#SWPKGV");
  EXPECT_EQ(r.texts.firmware, "24.4");
  EXPECT_EQ(r.swPkgV, 1);
}

TEST(Identify, TimedOutAnswerIsDroppedUnshownAndLeavesItsResultUnset) {
  IdRun r;
  ModuleScript m = Cellular();
  r.link.responder = [m](const std::string& w) -> std::vector<Chunk> {
    if (w == "AT+CGSN\r") return {{5, "AT+CGSN\r\r\n35693803"}};  // never finishes
    return m(w);
  };
  uint64_t before = r.link.now;
  r.texts = IdentifyModule(r.link, &r.sink, {}, r.ident, r.swPkgV);
  // Only a lower bound, since the other steps add their own waiting time to the same clock.
  EXPECT_GE(r.link.now - before, 2000u);
  EXPECT_FALSE(r.texts.imei);
  EXPECT_TRUE(r.ident.imei.empty());
  // A part of an IMEI must reach neither the identity nor the display.
  EXPECT_EQ(r.sink.all.find("35693803"), std::string::npos);
  EXPECT_EQ(r.ident.imsi, "310150123456789");  // the next step follows
}

// Unsolicited lines inside the exchange: one that came just before the
// echo (whole, or the cut end of one whose head the previous step's flush
// took: "\r\n" alone left the IMEI empty), or one between the echo and the
// answer. The IMEI is read wherever the answer has it.
TEST(Identify, UnsolicitedLinesAroundTheEchoDoNotMoveTheAnswer) {
  // The first case shows why a fixed offset fails: with CR LF in front, the echo fills indexes 2
  // to 9 and the digits start at 12, so index 10 falls on the answer's own CR LF and gives an
  // empty text. In numeric form a RING is just "2" and CR, which moves the digits from 8 to 10.
  const struct {
    const char* what;
    std::string bytes;  // the whole read of "AT+CGSN\r"
    bool echo, numeric;
  } cases[] = {
      {"CR LF before the echo", "\r\nAT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n", true, false},
      {"LF before the echo", "\nAT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n", true, false},
      {"a cut +CREG before the echo", "G: 1\r\nAT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n", true, false},
      {"RING before the echo", "\r\nRING\r\nAT+CGSN\r\r\n356938035643809\r\n\r\nOK\r\n", true, false},
      {"+CMTI between echo and answer",
       "AT+CGSN\r\r\n+CMTI: \"SM\",3\r\n\r\n356938035643809\r\n\r\nOK\r\n", true, false},
      {"RING and +CLIP between echo and answer",
       "AT+CGSN\r\r\nRING\r\n\r\n+CLIP: \"0612\",129\r\n\r\n+CGSN: 356938035643809\r\n\r\nOK\r\n", true, false},
      {"+CREG before the echo, numeric", "+CREG: 1\r\nAT+CGSN\r356938035643809\r\n0\r", true, true},
      {"RING between echo and answer, numeric", "AT+CGSN\r2\r356938035643809\r\n0\r", true, true},
      {"RING before the answer, numeric, no echo", "2\r356938035643809\r\n0\r", false, true},
      {"+CREG before the answer, no echo", "\r\n+CREG: 1\r\n\r\n356938035643809\r\n\r\nOK\r\n", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IdRun r;
    ModuleScript m = Cellular(c.echo, c.numeric);
    // Only the AT+CGSN exchange is replaced; the script answers the rest, so the steps before and
    // after run normally.
    r.link.responder = [m, bytes = c.bytes](const std::string& w) -> std::vector<Chunk> {
      if (w == "AT+CGSN\r") return {{5, bytes}};
      return m(w);
    };
    r.texts = IdentifyModule(r.link, &r.sink, IdentifyOptions{c.numeric, !c.echo}, r.ident, r.swPkgV);
    EXPECT_EQ(r.texts.imei, "356938035643809");
    EXPECT_EQ(r.ident.imei, "356938035643809");
    EXPECT_NE(r.sink.all.find(c.bytes), std::string::npos);  // shown as it came
  }
}

TEST(Identify, ShowsExactlyTheBytesReadEvenWhenFewerThanCounted) {
  IdRun r;
  // Twelve bytes hold the command (7), CR CR LF (3) and the first two digits, which is exactly the
  // piece looked for below.
  r.link.readCap = 12;
  r.Go(Cellular());
  ASSERT_FALSE(r.sink.calls.empty());
  for (const std::string& shown : r.sink.calls) EXPECT_LE(shown.size(), 12u);
  EXPECT_NE(std::find(r.sink.calls.begin(), r.sink.calls.end(), "AT+CGSN\r\r\n35"),
            r.sink.calls.end());
}

// ATI0 has two uses: here it returns the model of a module already known as Bluetooth, while for
// other modules it is the query of the Wi-Fi test.
ModuleScript Bluetooth(const char* ati4, const char* ati6) {
  ModuleScript m;
  m.answers = {{"ati4", ati4},       {"ati6", ati6}, {"AT+BOAD", "0012F3A1B2C3"},
               {"ATI0", "BT900-SA"}, {"ATI3", "v9.1.2"}};
  return m;
}

TEST(Identify, BluetoothModuleGetsItsQueriesAndNoCellularOne) {
  IdRun r;
  r.Go(Bluetooth("Zarel BT900", "Brannick Ltd"));
  EXPECT_EQ(Commands(r.link), (Cmds{"ati4", "ati6", "AT+BOAD", "ATI0", "ATI3"}));
  EXPECT_TRUE(r.ident.bluetooth);
  EXPECT_EQ(r.texts.manufacturer, "Brannick");  // ati6 decides, Brannick first
  EXPECT_EQ(r.texts.address, "0012F3A1B2C3");
  EXPECT_EQ(r.texts.model, "BT900-SA");
  EXPECT_EQ(r.texts.firmware, "v9.1.2");
  // Still the initial value: a Bluetooth module is not asked for its package version.
  EXPECT_EQ(r.swPkgV, 7);
}

TEST(Identify, BluetoothTestRules) {
  struct Case {
    const char* ati4;
    const char* ati6;
    bool bluetooth;
    const char* maker;
  };
  // The ati4 text decides whether the module may pass at all, and ati6 then names the maker. A
  // null maker marks the rows that fail, for which the flag is not compared.
  const Case cases[] = {
      {"Zarel BT900", "Zarel", true, "Zarel"},
      {"Zarel GT457k", "Zarel", false, nullptr},  // excluded product
      {"ZAREL BT900", "Zarel", false, nullptr},   // exact case only
      {"Brannick", "Acme", false, nullptr},
  };
  for (const Case& c : cases) {
    FakeLink link;
    ModuleScript m = Bluetooth(c.ati4, c.ati6);
    link.responder = [m](const std::string& w) { return m(w); };
    // Starts false, so the true expected for a Zarel module has to come from the call.
    bool own = false;
    EXPECT_EQ(IdentifyBluetoothModule(link, nullptr, own), c.bluetooth) << c.ati4;
    if (c.maker) {
      EXPECT_EQ(own, std::string(c.maker) == "Zarel");
    }
  }
}

TEST(Identify, NumericModuleNeverPassesTheBluetoothTest) {
  FakeLink link;
  ModuleScript m = Bluetooth("Zarel BT900", "Zarel");
  m.numeric = true;
  link.responder = [m](const std::string& w) { return m(w); };
  bool own = false;
  EXPECT_FALSE(IdentifyBluetoothModule(link, nullptr, own));
  // An exact figure, because the fake clock moves only for waits: one full time-out was spent on
  // ati4 and no further wait was added.
  EXPECT_EQ(link.now, 1000u);  // ran into its time-out
}

TEST(Identify, RefusedAti6LeavesItsErrorForTheWifiTest) {
  IdRun r;
  ModuleScript m;
  // The ATI0 text names a maker that passes the Wi-Fi test elsewhere in these tests, so the
  // negative result below does not come from that text.
  m.answers = {{"ati4", "Zarel BT"}, {"ATI0", "Pellwick WF200"}};  // ati6 refused
  r.Go(m);
  EXPECT_FALSE(r.ident.bluetooth);
  EXPECT_FALSE(r.ident.wifi);  // the leftover ERROR decided the Wi-Fi test
  EXPECT_EQ(Commands(r.link)[2], "ATI0");
  EXPECT_EQ(Commands(r.link)[3], "AT+YLC?");
}

// With no entry for ati4 the Bluetooth test is refused at once, and ATI0 then decides. The given
// text must contain the maker's name for the Wi-Fi queries to follow.
ModuleScript Wifi(const char* ati0) {
  ModuleScript m;
  m.answers = {{"ATI0", ati0}, {"AT+NMAC=?", "00:11:22:33:44:55"}, {"ATI1", "WF200"},
               {"ATI2", "2.0.1"}};
  return m;
}

TEST(Identify, PellwickWifiModuleEndsAfterItsQueries) {
  IdRun r;
  r.Go(Wifi("pellwick wf200"));  // any letter case
  EXPECT_EQ(Commands(r.link), (Cmds{"ati4", "ATI0", "AT+NMAC=?", "ATI1", "ATI2"}));
  EXPECT_TRUE(r.ident.wifi);
  // The maker's fixed spelling, not the lower-case text the module sent.
  EXPECT_EQ(r.texts.manufacturer, "Pellwick");
  EXPECT_EQ(r.texts.address, "00:11:22:33:44:55");
  EXPECT_EQ(r.texts.model, "WF200");
  EXPECT_EQ(r.texts.firmware, "2.0.1");
}

// The bare final result to a Bluetooth or Wi-Fi identity query is no model,
// firmware or address.
TEST(Identify, BluetoothAndWifiBareOkIsNoValue) {
  IdRun wifi;
  ModuleScript w = Wifi("pellwick wf200");
  w.answers["ATI1"] = "";
  w.answers["ATI2"] = "";
  wifi.Go(w);
  // Comparing the optional directly is stricter than using value_or: an unset text would fail
  // here, so the query must have been answered and have given an empty value.
  EXPECT_EQ(wifi.texts.model, "");
  EXPECT_EQ(wifi.texts.firmware, "");

  IdRun bt;
  ModuleScript b = Bluetooth("Zarel BT900", "Zarel");
  for (const char* command : {"AT+BOAD", "ATI0", "ATI3"}) b.answers[command] = "";
  bt.Go(b);
  EXPECT_EQ(bt.texts.address, "");
  EXPECT_EQ(bt.texts.model, "");
  EXPECT_EQ(bt.texts.firmware, "");
}

// The Wi-Fi address queries answered with a result code or an unsolicited
// one in the address's place: no address.
TEST(Identify, WifiResultCodeIsNoAddress) {
  const struct {
    const char* what;
    bool second;  // the second address form (AT+WMACG=1)
    const char* answer;
  } cases[] = {
      {"OK alone", false, ""},
      {"RING, then OK", false, "RING"},
      {"second form, a result after the tag", true, "+WMACG:ERROR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ModuleScript m = Wifi("Pellwick");
    if (c.second) {
      m.answers.erase("AT+NMAC=?");
      // A silent command gets no answer at all, unlike an erased one, which is refused. The second
      // address form is tried after this silence.
      m.silent.insert("AT+NMAC=?");
      // The second form takes two steps: only "+WNI:1" leads on to AT+WMACG=1.
      m.answers["AT+WNI=0"] = "+WNI:1";
      m.answers["AT+WMACG=1"] = c.answer;
    } else {
      m.answers["AT+NMAC=?"] = c.answer;
    }
    IdRun r;
    r.Go(m);
    EXPECT_EQ(r.texts.address.value_or(""), "");
    EXPECT_EQ(r.texts.model, "WF200");
  }
}

TEST(Identify, WifiSecondAddressForm) {
  IdRun r;
  ModuleScript m = Wifi("Pellwick");
  m.answers.erase("AT+NMAC=?");
  m.silent.insert("AT+NMAC=?");
  m.answers["AT+WNI=0"] = "+WNI:1";
  // The last pair differs from the 55 in the Wi-Fi script, so the check shows which query supplied
  // the address.
  m.answers["AT+WMACG=1"] = "+WMACG:00:11:22:33:44:66";
  r.Go(m);
  EXPECT_EQ(Commands(r.link),
            (Cmds{"ati4", "ATI0", "AT+NMAC=?", "AT+WNI=0", "AT+WMACG=1", "ATI1", "ATI2"}));
  EXPECT_EQ(r.texts.address, "00:11:22:33:44:66");

  IdRun other;
  // With state 0 the address query is skipped and ATI1 follows directly, as the fifth command.
  m.answers["AT+WNI=0"] = "+WNI:0";
  other.Go(m);
  EXPECT_FALSE(other.texts.address);
  EXPECT_EQ(Commands(other.link)[4], "ATI1");
}

TEST(Identify, ZarelWifiModuleAlsoGetsTheCellularQueries) {
  IdRun r;
  ModuleScript m = Cellular();
  ModuleScript w = Wifi("Zarel WE866");
  // The two tables share no command, so the insert, which would keep existing entries, loses
  // nothing.
  m.answers.insert(w.answers.begin(), w.answers.end());
  m.answers.erase("AT+CGMM");  // no model from the cellular side: Wi-Fi's stays
  r.Go(m);
  Cmds cmds = Commands(r.link);
  EXPECT_EQ(cmds[2], "AT+NMAC=?");
  // The five Wi-Fi commands take indexes 0 to 4; for this maker the run then goes on to the
  // cellular list instead of ending.
  EXPECT_EQ(cmds[5], "AT+YLC?");
  EXPECT_EQ(cmds.back(), "AT#SWPKGV");
  EXPECT_TRUE(r.ident.wifi);
  EXPECT_EQ(r.texts.manufacturer, "Zarel");  // replaced by AT+CGMI
  EXPECT_EQ(r.texts.model, "WF200");
  // The package release replaces the 2.0.1 that ATI2 gave, whereas the model survives because
  // AT+CGMM is refused.
  EXPECT_EQ(r.texts.firmware, "25.30.226");
}

TEST(Identify, NumericWifiTestTakesNoDigitFourForARefusal) {
  FakeLink link;
  link.responder = [](const std::string& w) -> std::vector<Chunk> {
    // The first piece stops after "WF400" with no result code yet, so its 4 is the only thing that
    // could be mistaken for the numeric error. The real result, 0, comes in the second piece.
    if (w == "ATI0\r") return {{5, "ATI0\r\r\nPellwick WF400"}, {200, "\r\n0\r"}};
    return {};
  };
  // Starts true, so the false expected for a Pellwick module must have been set by the call.
  bool own = true;
  EXPECT_TRUE(IdentifyWifiModule(link, nullptr, own, true));
  EXPECT_FALSE(own);
}

}  // namespace
