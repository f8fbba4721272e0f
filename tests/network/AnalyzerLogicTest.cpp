// The analyzer's two pages without widgets, against a scripted module: the
// locked stretches for both lockHeld values, what each refresh shows and
// keeps, the retry, and the operator list, selection and mode actions with
// the rules that enable their buttons. Time is the fake link's: no test
// waits for real.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnalyzerFakes.h"
#include "AtChannelLink.h"
#include "FakeClock.h"
#include "CellsLogic.h"
#include "Exchange.h"
#include "FakeLink.h"
#include "GeneralInfoLogic.h"

using namespace analyzer;
using Cmds = std::vector<std::string>;

namespace {

long Count(const Cmds& commands, const std::string& command) {
  return std::count(commands.begin(), commands.end(), command);
}

const char* kLteServing =
    "#MONI: Lumina Mobile RSRP:-95 RSRQ:-8 TAC:1A2B Id:01C3D4E5 EARFCN:6300 PWR:-67dbm DRX:128";
const char* kCopn =
    "\r\n+COPN: \"22201\",\"Lumina Mobile\"\r\n+COPN: \"22210\",\"Corvane\"\r\n\r\nOK\r\n";
const char* kScan =
    "+COPS: (2,\"Lumina Mobile\",\"Lumina\",\"22201\",7),(1,\"Corvane\",\"Corvane\",\"22210\",7),"
    "(3,\"Iskra Net\",\"ISKRA\",\"22288\",0),(0,\"Quote\"Net\",\"\",\"22290\",2),,(0-4),(0-2)";

// An exchange's wait ends on what follows its own echo: a late result of an
// earlier command ahead of the echo (its "OK", its "+CREG:") ends no wait,
// so the read holds the command's own answer; the second form that begins
// with the echo is still seen. At every cut of each stream.
TEST(AnalyzerExchange, TheWaitEndsOnlyAfterItsOwnEchoAtEveryCut) {
  const struct {
    const char* why;
    ExchangeSpec spec;
    std::string ahead, answer;
  } cases[] = {
      {"a late OK", {"AT#MONI=0\r", "\r\nOK", 2000, 100}, "\r\nOK\r\n", "\r\nOK\r\n"},
      {"a late registration", {"AT+CREG?\r", "+CREG:", 5000, 100}, "\r\n+CREG: 0,5\r\n\r\nOK\r\n",
       "\r\n+CREG: 0,1\r\n\r\nOK\r\n"},
      {"a bare list after RING", {"AT+WS46=?\r", "\r\n+WS46: ", 2000, 100, true, false, "AT+WS46=?\r\r\n("},
       "\r\nRING\r\n", "\r\n(12,22,25)\r\n\r\nOK\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string echo(c.spec.command);
    for (const bool echoOn : {true, false}) {
      const std::string ahead = echoOn ? c.ahead + echo : "";
      // Without the echo the bare list has no second form to be known by.
      if (!echoOn && c.spec.orWaitText.size()) continue;
      ForEveryCut(echo, ahead, c.answer, [&](const FakeLink::Responder& module) {
        FakeLink link;
        link.responder = module;
        RecordingSink sink;
        const std::optional<std::string> read = Exchange(link, &sink, c.spec);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, ahead + c.answer);
        EXPECT_EQ(sink.all, ahead + c.answer);
        EXPECT_LT(link.now, 500u);
      });
    }
  }
}

class Analyzer : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAnalyzerGlobals();
    session.identity.model = "HV910";
    session.identity.imei = "356938035643809";
    session.identity.imsi = "222015602345678";
    session.identity.mccMnc = "22201";
    session.identity.iccid = "89390100001234567890";
    session.identity.fwRelease = "M0F.223006";
    session.identity.band = "0,4";
    ModuleScript& m = module.script;
    m.answers["AT+CREG?"] = "+CREG: 0,1";
    m.raw["AT+COPN"] = kCopn;
    m.answers["AT+COPS?"] = "+COPS: 0,0,\"Lumina Mobile\",7";
    m.answers["AT#WS46=?"] = "#WS46: (0-2)";
    m.answers["AT+WS46=?"] = "+WS46: (12,22,25,28,29,30,31)";
    m.answers["AT#WS46?"] = "#WS46: 1";
    m.answers["AT+WS46?"] = "+WS46: 25";
    m.answers["AT#MONI=0"] = "";
    m.answers["AT#MONI=7"] = "";
    m.answers["AT#MONI"] = kLteServing;
    m.answers["AT+COPS=?"] = kScan;
    general.Init();
  }

  // Whether every command came inside a stretch at this pause count, with the lock held.
  void ExpectAllAt(int pause) {
    for (const Sent& s : module.sent) {
      EXPECT_EQ(s.pause, pause) << s.command;
      EXPECT_TRUE(s.locked) << s.command;
    }
  }

  FakeSession session{true};
  ScriptedModule module{session};
  FakeView generalView, cellsView;
  CCellsLogic cells{session, cellsView};
  CGeneralInfoLogic general{session, generalView,
                            [this](IAtLink& link, bool lockHeld) { return cells.RefreshCells(link, lockHeld); }};
};

const Cmds kGeneralCommands = {"AT+CREG?", "AT+COPN",  "AT+COPS?", "AT#WS46=?",
                                   "AT+WS46=?", "AT#WS46?", "AT+WS46?"};

TEST_F(Analyzer, GeneralRefreshShowsTheModuleAndKeepsTheRadioState) {
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(module.Commands(), kGeneralCommands);
  ExpectAllAt(1);
  EXPECT_EQ(session.pause.Count(), 0);
  EXPECT_FALSE(LockHeldByThisThread());

  using namespace general;
  EXPECT_EQ(generalView.texts[kValRegistration], "Registered, Home Network");
  EXPECT_EQ(g_cregStat, 1);
  EXPECT_EQ(generalView.texts[kValNetworkName], " Lumina Mobile");
  EXPECT_EQ(generalView.texts[kValSimOperator], " Lumina Mobile");
  EXPECT_EQ(generalView.texts[kValTechnology], " 4G");
  EXPECT_EQ(generalView.texts[kValSelectionMode], " Automatic Selection");
  EXPECT_EQ(generalView.texts[kValImei], " 356938035643809");
  EXPECT_EQ(generalView.texts[kValSwRelease], " M0F.223006");
  EXPECT_FALSE(generalView.IsEnabled(kBtnAutomaticSel));
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectMode));
  EXPECT_EQ(generalView.combos[kComboNetworkMode].items.size(), 7u);
  EXPECT_EQ(generalView.combos[kComboNetworkMode].selection, 2);  // 25
  EXPECT_EQ(generalView.combos[kComboIotTech].items,
            (std::vector<std::string>{"0 - CAT-M1", "1 - NB-IoT", "2 - CAT-M1 / NB-IoT"}));
  EXPECT_EQ(generalView.combos[kComboIotTech].selection, 1);
  EXPECT_EQ(general.CurrentModePos(), 2);
  EXPECT_EQ(g_ws46Kind, 1);

  const RadioState& r = session.radio;
  EXPECT_EQ(r.operatorName, "Lumina Mobile");
  EXPECT_EQ(r.technology, "4G");
  EXPECT_EQ(r.accessTech, "E-UTRAN");
  EXPECT_EQ(r.accessTechValue, 7);
  EXPECT_EQ(r.cregStatValue, 1);
  EXPECT_EQ(r.networkName, "Lumina Mobile");
  EXPECT_NE(r.copnCache.find("Corvane"), std::string::npos);
  // Answers are shown in the terminal, the long operator-name table is not.
  EXPECT_NE(session.echoed.all.find("+CREG: 0,1"), std::string::npos);
  EXPECT_NE(session.echoed.all.find("+WS46: 25"), std::string::npos);
  EXPECT_EQ(session.echoed.all.find("+COPN"), std::string::npos);

  // The table is read once; an empty MCC and MNC asks for nothing.
  module.sent.clear();
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(Count(module.Commands(), "AT+COPN"), 0);
  EXPECT_EQ(session.radio.networkName, "Lumina Mobile");
  session.radio.copnCache.clear();
  session.identity.mccMnc.clear();
  module.sent.clear();
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(Count(module.Commands(), "AT+COPN"), 0);
  EXPECT_EQ(session.radio.networkName, "- - -");
  EXPECT_EQ(generalView.texts[kValMccMnc], "- - -");
  EXPECT_FALSE(generalView.IsEnabled(kLblMccMnc));
}

TEST_F(Analyzer, AnOperatorTableWithoutItsFinalOkIsAskedForAgain) {
  module.script.raw["AT+COPN"] = "\r\n+COPN: \"22201\",\"Lumina Mobile\"\r\n";  // cut off
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_TRUE(session.radio.copnCache.empty());
  EXPECT_EQ(session.radio.networkName, "- - -");
  module.script.raw["AT+COPN"] = kCopn;
  module.sent.clear();
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(module.Commands()[1], "AT+COPN");
  EXPECT_EQ(session.radio.networkName, "Lumina Mobile");
}

TEST_F(Analyzer, TableTextsLongerThanAnyFixedFieldAreKeptWhole) {
  const std::string name(200, 'N');
  module.script.raw["AT+COPN"] = "\r\n+COPN: \"22201\",\"" + name + "\"\r\n\r\nOK\r\n";
  module.script.answers["AT+COPS?"] = "+COPS: 0,0,\"" + name + "\",7";
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(session.radio.networkName, name);
  EXPECT_EQ(session.radio.operatorName, name);
}

TEST_F(Analyzer, HeldLockRefreshAsksNoListsAndTheCellsTakeTheirOwnStretch) {
  g_ws46Kind = 1;  // an earlier refresh found AT#WS46
  {
    ExchangeGuard caller(session);
    general.RefreshGeneralInfo(module.link, true);
    const Cmds asked = module.Commands();
    EXPECT_EQ(asked, (Cmds{"AT+CREG?", "AT+COPN", "AT+COPS?", "AT#WS46?", "AT+WS46?"}));
    ExpectAllAt(1);  // the caller's stretch only
    module.sent.clear();
    EXPECT_TRUE(cells.RefreshCells(module.link, false));
    EXPECT_EQ(module.Commands(), (Cmds{"AT#MONI=0", "AT#MONI"}));
    ExpectAllAt(2);  // its own stretch inside the caller's
    EXPECT_EQ(session.pause.Count(), 1);  // the caller's stretch is still open
    EXPECT_TRUE(LockHeldByThisThread());
  }
  EXPECT_EQ(session.pause.Count(), 0);
  EXPECT_FALSE(LockHeldByThisThread());
}

TEST_F(Analyzer, Registration) {
  struct Case {
    const char* what;
    std::string answer;  // "" : the module stays silent
    bool echo;
    int stat;
    const char* text;
    bool labelOn;
    int lamp;
  };
  const Case cases[] = {
      {"home", "+CREG: 0,1", true, 1, "Registered, Home Network", true, 1},
      {"with location", "+CREG: 2,5,\"1A2B\",\"01C3D4E5\",7", true, 5, "Registered, Roaming", true, 5},
      {"stat 8", "+CREG: 0,8", true, 8, "- - -", true, 8},
      {"no blank after the colon", "+CREG:2,1,\"1A2B\",\"00C3\"", true, 1, "Registered, Home Network", true, 1},
      {"echo off", "+CREG: 0,1", false, 100, "- - -", true, 100},
      {"no answer: the lamp keeps its colour", "", true, 4, "- - -", false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_cregStat = 3;
    module.script.echo = c.echo;
    if (c.answer.empty())
      module.script.silent.insert("AT+CREG?");
    else
      module.script.answers["AT+CREG?"] = c.answer;
    general.RefreshGeneralInfo(module.link, false);
    EXPECT_EQ(session.radio.cregStatValue, c.stat);
    EXPECT_EQ(generalView.texts[general::kValRegistration], c.text);
    EXPECT_EQ(generalView.IsEnabled(general::kLblRegistration), c.labelOn);
    EXPECT_EQ(g_cregStat, c.lamp);
    module.script.silent.clear();
  }
}

TEST_F(Analyzer, OperatorAnswers) {
  struct Case {
    const char* answer;
    const char* name;
    const char* technology;
    const char* accessTech;
    int act;
    const char* mode;
    bool automaticButton;
  };
  const Case cases[] = {
      {"+COPS: 0", "No Operator Selected", "- - -", "- - -", -1, " Automatic Selection", false},
      {"+COPS: 1,0,\"Corvane\",7", "Corvane", "4G", "E-UTRAN", 7, " Manual Selection", true},
      {"+COPS: 0,0,\"Old GSM\"", "Old GSM", "2G", "GSM", 0, " Automatic Selection", false},
      {"+COPS: 0,0,\"Edge\",3", "Edge", "2G", "GSM w/EGPRS", 3, " Automatic Selection", false},
      // Out of the table: nothing of the technology before it stays.
      {"+COPS: 0,0,\"IoT\",8", "IoT", "- - -", "- - -", -1, " Automatic Selection", false},
      {"+COPS: 0,0,\"IoT\",13", "IoT", "- - -", "- - -", -1, " Automatic Selection", false},
      {"ERROR", "No Operator Selected", "- - -", "- - -", -1, " Automatic Selection", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    session.radio.accessTechValue = 7;
    if (std::string(c.answer) == "ERROR") {
      module.script.answers.erase("AT+COPS?");
    } else {
      module.script.answers["AT+COPS?"] = c.answer;
    }
    general.RefreshGeneralInfo(module.link, false);
    EXPECT_EQ(session.radio.operatorName, c.name);
    EXPECT_EQ(session.radio.technology, c.technology);
    EXPECT_EQ(session.radio.accessTech, c.accessTech);
    EXPECT_EQ(session.radio.accessTechValue, c.act);
    EXPECT_EQ(generalView.texts[general::kValSelectionMode], c.mode);
    EXPECT_EQ(generalView.IsEnabled(general::kBtnAutomaticSel), c.automaticButton);
  }
}

TEST_F(Analyzer, ModeListsAndCurrentModes) {
  using namespace general;
  general.RefreshGeneralInfo(module.link, false);
  // A module that lists only 28: one item, and no trace of the seven before.
  module.script.answers["AT+WS46=?"] = "+WS46: (28)";
  module.script.answers["AT+WS46?"] = "+WS46: 25";  // not in the list: nothing selected
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(generalView.combos[kComboNetworkMode].items, (std::vector<std::string>{"28 - E-UTRAN only"}));
  EXPECT_EQ(g_ws46ModeIndex, (std::array<int, 7>{-1, -1, -1, 0, -1, -1, -1}));
  EXPECT_EQ(general.CurrentModePos(), -1);
  EXPECT_EQ(generalView.combos[kComboNetworkMode].selection, -1);
  // A module that sends the list bare.
  module.script.answers["AT+WS46=?"] = "(12,22,25)";
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(generalView.combos[kComboNetworkMode].items,
            (std::vector<std::string>{"12 - GERAN only", "22 - UTRAN only", "25 - GERAN / UTRAN / E-UTRAN"}));
  EXPECT_EQ(general.CurrentModePos(), 2);
  // A module without #WS46: its combo and label off, its current value not asked.
  module.script.silent.insert("AT#WS46=?");
  module.sent.clear();
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(g_ws46Kind, 0);
  EXPECT_FALSE(generalView.IsEnabled(kComboIotTech));
  EXPECT_FALSE(generalView.IsEnabled(kLblIotTech));
  const Cmds asked = module.Commands();
  EXPECT_EQ(Count(asked, "AT#WS46?"), 0);
  // Picking another mode turns "Select Mode" on; picking the current one off.
  module.script.silent.clear();
  module.script.answers["AT+WS46=?"] = "+WS46: (12,22,25,28,29,30,31)";
  general.RefreshGeneralInfo(module.link, false);
  generalView.combos[kComboNetworkMode].selection = 1;
  general.OnNetworkModeChanged();
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectMode));
  generalView.combos[kComboNetworkMode].selection = general.CurrentModePos();
  general.OnNetworkModeChanged();
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectMode));
  generalView.combos[kComboIotTech].selection = 2;
  general.OnIotTechChanged();
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectIotTech));
}

// The lists read anew and the current values refused: no pick, and the
// positions of the last list no longer count, so any mode the user then
// picks can be selected.
TEST_F(Analyzer, AListReadAnewHasNoPickUntilTheModuleReportsOne) {
  using namespace general;
  general.RefreshGeneralInfo(module.link, false);
  ASSERT_EQ(general.CurrentModePos(), 2);
  ASSERT_EQ(general.CurrentIotPos(), 1);
  module.script.answers.erase("AT+WS46?");
  module.script.answers.erase("AT#WS46?");
  general.RefreshGeneralInfo(module.link, false);
  EXPECT_EQ(generalView.combos[kComboNetworkMode].selection, -1);
  EXPECT_EQ(generalView.combos[kComboIotTech].selection, -1);
  EXPECT_EQ(general.CurrentModePos(), -1);
  EXPECT_EQ(general.CurrentIotPos(), -1);
  generalView.combos[kComboNetworkMode].selection = 2;
  general.OnNetworkModeChanged();
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectMode));
  generalView.combos[kComboIotTech].selection = 1;
  general.OnIotTechChanged();
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectIotTech));
}

// ---- Cells ---------------------------------------------------------------------

TEST_F(Analyzer, LteCellsAskOnlyForTheServingCell) {
  session.radio.technology = "4G";
  session.radio.accessTech = "E-UTRAN";
  EXPECT_TRUE(cells.RefreshCells(module.link, false));
  EXPECT_EQ(module.Commands(), (Cmds{"AT#MONI=0", "AT#MONI"}));
  ExpectAllAt(1);
  using namespace cells;
  EXPECT_EQ(cellsView.texts[kTitle], "Access Technology Selected: E-UTRAN    ( 4G )");
  EXPECT_EQ(cellsView.texts[kServingLine],
            "Serving Cell:  Lumina Mobile RSRP:-95 RSRQ:-8 TAC:1A2B Id:01C3D4E5 EARFCN:6300 PWR:-67dBm DRX:128");
  EXPECT_EQ(cellsView.texts[kLblGsmBand], "GSM Band:");
  EXPECT_FALSE(cellsView.IsEnabled(kLblGsmBand));
  EXPECT_EQ(cellsView.lists[kList].columns.size(), 8u);
  EXPECT_TRUE(cellsView.lists[kList].rows.empty());
}

TEST_F(Analyzer, GsmAndUmtsTables) {
  using namespace cells;
  struct Case {
    const char* technology;
    std::string serving, table;
    size_t columns, rows;
    const char* gsmBand;
    const char* umtsBand;
  };
  const Case cases[] = {
      {"2G", "#MONI: Lumina BSIC:52 RxQual:0 LAC:1A2B Id:3C4D ARFCN:600 PWR:-68dbm TA:0",
       "#MONI: Cell  BSIC  LAC  CellId  ARFCN    Power  C1  C2  TA  RxQual  PLMN\r\n"
       "#MONI:  S     52  1A2B    3C4D    600   -68dbm  37  37   0       0  Lumina Mobile\r\n"
       "#MONI: N1     17  1A2B    3C4E    610   -80dbm  25  25\r\n",
       11, 2, "Current selected GSM Band: DCS 1800MHz", "UMTS Band:"},
      {"3G", "#MONI: Lumina PSC:123 RSCP:-75 LAC:1A2B Id:3C4D5E EcIo:-3.5 UARFCN:10737 PWR:-72dbm DRX:64 SCR:1968",
       "#MONI: Lumina PSC:123 RSCP:-75 LAC:1A2B Id:3C4D5E EcIo:-3.5 UARFCN:10737 PWR:-72dbm DRX:64 SCR:1968\r\n",
       10, 1, "GSM Band:", "Current Selected UMTS Band: 2100 MHz (FDD I)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.technology);
    session.radio.technology = c.technology;
    int moni = 0;
    module.link.responder = [&](const std::string& w) -> std::vector<Chunk> {
      std::string cmd = w.substr(0, w.size() - 1);
      module.sent.push_back({cmd, session.pause.Count(), true});
      if (cmd == "AT#MONI=0" || cmd == "AT#MONI=7") {
        moni = cmd.back() - '0';
        return {{5, w + "\r\nOK\r\n"}};
      }
      if (cmd == "AT#MONI") return {{5, w + "\r\n" + (moni ? c.table : c.serving + "\r\n") + "\r\nOK\r\n"}};
      return {{5, w + "\r\nERROR\r\n"}};
    };
    module.sent.clear();
    EXPECT_TRUE(cells.RefreshCells(module.link, false));
    EXPECT_EQ(module.Commands(), (Cmds{"AT#MONI=0", "AT#MONI", "AT#MONI=7", "AT#MONI", "AT#MONI=0"}));
    EXPECT_EQ(cellsView.lists[kList].columns.size(), c.columns);
    EXPECT_EQ(cellsView.lists[kList].rows.size(), c.rows);
    EXPECT_EQ(cellsView.texts[kLblGsmBand], c.gsmBand);
    EXPECT_EQ(cellsView.texts[kLblUmtsBand], c.umtsBand);
    EXPECT_EQ(cellsView.lists[kList].rows[0][5], c.technology == std::string("2G") ? "-68dBm" : "-3.5");
  }
  EXPECT_EQ(cells.GsmRows()[1].cell, "N1");
  EXPECT_EQ(cells.UmtsRows()[0].pwr, "-72dBm");
}

TEST_F(Analyzer, AnUnexpectedTableIsRetriedOnceAndTheWindowCanSaySo) {
  session.radio.technology = "3G";
  module.script.answers["AT+COPS?"] = "+COPS: 0,0,\"Lumina Mobile\",2";
  // The neighbour rows without the serving row: no "LAC:".
  module.script.answers["AT#MONI"] = "#MONI: PSC:200 RSCP:-90 EcIo:-10.0 UARFCN:10737 SCR:3200";
  EXPECT_TRUE(general.RefreshWithRetry(module.link));
  const Cmds asked = module.Commands();
  EXPECT_EQ(Count(asked, "AT+CREG?"), 2);
  EXPECT_EQ(Count(asked, "AT#MONI=7"), 2);
  EXPECT_EQ(session.pause.Count(), 0);
  module.script.answers["AT#MONI"] = kLteServing;
  module.script.answers["AT+COPS?"] = "+COPS: 0,0,\"Lumina Mobile\",7";
  module.sent.clear();
  EXPECT_FALSE(general.RefreshWithRetry(module.link));
  EXPECT_EQ(Count(module.Commands(), "AT+CREG?"), 1);
}

// A module that cannot report its cells answers "#MONI: +CME ERROR: 10": the
// serving cell shows "- - -", now and on a later refresh whose serving
// query fails; the table is still an unexpected form, retried once.
TEST_F(Analyzer, AResultCodeAfterTheMoniTagIsNoCell) {
  session.radio.technology = "2G";
  module.script.answers["AT#MONI"] = "#MONI: +CME ERROR: 10";
  EXPECT_FALSE(cells.RefreshCells(module.link, false));
  EXPECT_EQ(cellsView.texts[cells::kServingLine], "Serving Cell: - - -");
  EXPECT_EQ(session.radio.servingCell, "- - -");
  module.script.silent.insert("AT#MONI");
  cells.RefreshCells(module.link, false);
  EXPECT_EQ(cellsView.texts[cells::kServingLine], "Serving Cell: - - -");
}

TEST_F(Analyzer, AServingQueryThatTimesOutKeepsTheLastReport) {
  session.radio.servingCell = " Earlier cell UARFCN:10737 PWR:-70dbm";
  module.script.silent.insert("AT#MONI");
  EXPECT_TRUE(cells.RefreshCells(module.link, false));
  EXPECT_EQ(cellsView.texts[cells::kServingLine], "Serving Cell:  Earlier cell UARFCN:10737 PWR:-70dBm");
  // A module that does not know #MONI=0 is asked nothing more.
  module.script.answers.erase("AT#MONI=0");
  module.sent.clear();
  EXPECT_TRUE(cells.RefreshCells(module.link, false));
  EXPECT_EQ(module.Commands(), (Cmds{"AT#MONI=0"}));
}

// ---- Operators --------------------------------------------------------------------

TEST_F(Analyzer, OperatorListAndWhatCanBeSelected) {
  using namespace general;
  general.RefreshGeneralInfo(module.link, false);
  module.sent.clear();
  general.OnOperatorList(module.link);
  EXPECT_EQ(module.Commands(), (Cmds{"AT+COPS=?"}));
  ExpectAllAt(1);
  const auto& rows = generalView.lists[kListOperators].rows;
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"current", "Lumina Mobile (Lumina)", "22201", "E-UTRAN"}));
  EXPECT_EQ(rows[2], (std::vector<std::string>{"forbidden", "Iskra Net (ISKRA)", "22288", "GSM"}));
  EXPECT_EQ(rows[3][1], "Quote\"Net");
  EXPECT_NE(session.echoed.all.find("Iskra Net"), std::string::npos);
  EXPECT_NE(session.radio.operatorList.find("(0-4)"), std::string::npos);
  for (int on : {kBtnSelectMode, kBtnSelectIotTech, kComboNetworkMode, kBtnRefresh})
    EXPECT_TRUE(generalView.IsEnabled(on)) << on;
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectOperator));

  struct Step {
    const char* what;
    int select;  // -1: a click that selected nothing
    bool selectOn;
    int selected;
  };
  const Step steps[] = {
      {"the current operator", 0, false, 0},       {"an available one", 1, true, 1},
      {"a forbidden one", 2, false, 2},            {"available again", 1, true, 1},
      {"a click on empty space", -1, false, -1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.select >= 0) general.OnItemSelected(s.select);
    general.OnListClick();
    EXPECT_EQ(generalView.IsEnabled(kBtnSelectOperator), s.selectOn);
    EXPECT_EQ(general.SelectedOperator(), s.selected);
    EXPECT_EQ(general.DoubleClickSelects(), s.selectOn);
  }
  // A second click on the row already selected selects nothing either.
  general.OnItemSelected(1);
  general.OnListClick();
  general.OnListClick();
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectOperator));
}

TEST_F(Analyzer, AScanThatTimesOutKeepsTheListAndItsEntries) {
  general.OnOperatorList(module.link);
  ASSERT_EQ(general.Operators().size(), 4u);
  module.script.silent.insert("AT+COPS=?");
  const uint64_t before = module.link.now;
  general.OnOperatorList(module.link);
  EXPECT_EQ(module.link.now - before, 120000u + 100u);
  EXPECT_EQ(generalView.lists[general::kListOperators].rows.size(), 4u);
  // A row still names its entry.
  ASSERT_EQ(general.Operators().size(), 4u);
  general.OnItemSelected(1);
  EXPECT_TRUE(generalView.IsEnabled(general::kBtnSelectOperator));
  // The model decides how long a scan may take.
  session.identity.model = "DQ705";
  const uint64_t start = module.link.now;
  general.OnOperatorList(module.link);
  EXPECT_EQ(module.link.now - start, 1000000u + 100u);
}

TEST_F(Analyzer, AnEmptyScanEmptiesTheList) {
  general.OnOperatorList(module.link);
  module.script.answers["AT+COPS=?"] = "+COPS: ,,(0-4),(0-2)";
  general.OnOperatorList(module.link);
  EXPECT_TRUE(generalView.lists[general::kListOperators].rows.empty());
  EXPECT_TRUE(general.Operators().empty());
}

TEST_F(Analyzer, SelectingAnOperatorWaitsAndRefreshesBothPages) {
  using namespace general;
  general.RefreshGeneralInfo(module.link, false);
  general.OnOperatorList(module.link);
  general.OnItemSelected(1);
  module.script.answers["AT+COPS=1,0,\"Corvane\",7"] = "";
  module.script.answers["AT+COPS?"] = "+COPS: 1,0,\"Corvane\",7";
  module.sent.clear();
  const uint64_t start = module.link.now;
  general.OnSelectOperator(module.link);
  EXPECT_GE(module.link.now - start, 15000u);
  const Cmds asked = module.Commands();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked[0], "AT+COPS=1,0,\"Corvane\",7");
  // The General page under the handler's stretch (no lists), then the Cells page in its own.
  EXPECT_EQ(Cmds(asked.begin() + 1, asked.end()),
            (Cmds{"AT+CREG?", "AT+COPS?", "AT#WS46?", "AT+WS46?", "AT#MONI=0", "AT#MONI"}));
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(module.sent[i].pause, 1) << module.sent[i].command;
  for (size_t i = 5; i < module.sent.size(); ++i) EXPECT_EQ(module.sent[i].pause, 2) << module.sent[i].command;
  EXPECT_EQ(session.pause.Count(), 0);
  EXPECT_EQ(generalView.texts[kValSelectionMode], " Manual Selection");
  EXPECT_TRUE(generalView.IsEnabled(kBtnAutomaticSel));
  EXPECT_TRUE(generalView.lists[kListOperators].rows.empty());
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectOperator));
  // The answer is not shown in the terminal.
  EXPECT_EQ(session.echoed.all.find("AT+COPS=1"), std::string::npos);

  // Back to automatic.
  module.script.answers["AT+COPS=0"] = "";
  module.script.answers["AT+COPS?"] = "+COPS: 0,0,\"Lumina Mobile\",7";
  module.sent.clear();
  general.OnAutomaticSel(module.link);
  EXPECT_EQ(module.Commands()[0], "AT+COPS=0");
  EXPECT_EQ(generalView.texts[kValSelectionMode], " Automatic Selection");
  EXPECT_EQ(session.pause.Count(), 0);
}

TEST_F(Analyzer, ARefusedSelectionRunsItsWaitOutAndChangesNothing) {
  using namespace general;
  general.OnOperatorList(module.link);
  general.OnItemSelected(1);  // the module answers ERROR
  module.sent.clear();
  const uint64_t start = module.link.now;
  general.OnSelectOperator(module.link);
  EXPECT_EQ(module.Commands(), (Cmds{"AT+COPS=1,0,\"Corvane\",7"}));
  EXPECT_EQ(module.link.now - start, 8000u + 100u);
  EXPECT_EQ(generalView.lists[kListOperators].rows.size(), 4u);
  EXPECT_EQ(session.pause.Count(), 0);
  // A name that would end the command is not sent; the user is told.
  general.OnItemSelected(3);
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectOperator));
  module.sent.clear();
  general.OnSelectOperator(module.link);
  EXPECT_TRUE(module.sent.empty());
  ASSERT_EQ(session.shown.size(), 1u);
  EXPECT_NE(session.shown[0].find("Quote\"Net"), std::string::npos);
}

TEST_F(Analyzer, NetworkModeAndIotTechnology) {
  using namespace general;
  general.RefreshGeneralInfo(module.link, false);
  general.OnOperatorList(module.link);
  module.script.answers["AT+WS46=22"] = "";
  generalView.combos[kComboNetworkMode].selection = 1;  // "22 - UTRAN only"
  general.OnNetworkModeChanged();
  module.sent.clear();
  const uint64_t start = module.link.now;
  general.OnSelectMode(module.link);
  EXPECT_EQ(module.Commands()[0], "AT+WS46=22");
  EXPECT_GE(module.link.now - start, 5000u);
  EXPECT_NE(session.echoed.all.find("AT+WS46=22\r\r\nOK"), std::string::npos);
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectMode));  // until another pick
  EXPECT_TRUE(generalView.IsEnabled(kComboNetworkMode));
  EXPECT_TRUE(generalView.IsEnabled(kBtnRefresh));
  EXPECT_TRUE(generalView.lists[kListOperators].rows.empty());

  // Refused: no refresh; the operator list stays.
  general.OnOperatorList(module.link);
  generalView.combos[kComboIotTech].selection = 2;
  module.sent.clear();
  general.OnSelectIotTech(module.link);
  EXPECT_EQ(module.Commands(), (Cmds{"AT#WS46=2"}));
  EXPECT_EQ(generalView.lists[kListOperators].rows.size(), 4u);
  EXPECT_TRUE(generalView.IsEnabled(kComboIotTech));
  EXPECT_TRUE(generalView.IsEnabled(kLblIotTech));
  EXPECT_EQ(session.pause.Count(), 0);
}

// "Select IoT Tech" is on only with a technology to select, and never
// empties the operator list: after a scan on a module without #WS46, after
// Operator List on a lost port, and after a technology is taken.
TEST_F(Analyzer, SelectIotTechNeedsATechnologyAndKeepsTheOperatorList) {
  using namespace general;
  // A module without #WS46: its list off and empty.
  module.script.silent.insert("AT#WS46=?");
  general.RefreshGeneralInfo(module.link, false);
  ASSERT_FALSE(generalView.IsEnabled(kComboIotTech));
  general.OnOperatorList(module.link);
  ASSERT_EQ(generalView.lists[kListOperators].rows.size(), 4u);
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectIotTech));
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectMode));
  // A press that comes all the same sends nothing and keeps the list.
  module.sent.clear();
  general.OnSelectIotTech(module.link);
  EXPECT_TRUE(module.sent.empty());
  EXPECT_EQ(generalView.lists[kListOperators].rows.size(), 4u);
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectIotTech));

  // The port lost: the refresh reads no list, the scan gets no answer.
  module.script.silent.clear();
  module.link.open = false;
  general.RefreshGeneralInfo(module.link, false);
  general.OnOperatorList(module.link);
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectIotTech));
  EXPECT_EQ(generalView.lists[kListOperators].rows.size(), 4u);

  // With the list read, the button is on after a scan; a technology taken
  // refreshes the page and keeps the operators listed.
  module.link.open = true;
  general.RefreshGeneralInfo(module.link, false);
  general.OnOperatorList(module.link);
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectIotTech));
  module.script.answers["AT#WS46=2"] = "";
  generalView.combos[kComboIotTech].selection = 2;
  general.OnIotTechChanged();
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectIotTech));
  module.sent.clear();
  general.OnSelectIotTech(module.link);
  EXPECT_EQ(module.Commands()[0], "AT#WS46=2");
  EXPECT_EQ(generalView.lists[kListOperators].rows.size(), 4u);
}

// "Select Mode" is on only with a mode to select, and a press that sends
// nothing leaves the operator list as it was: a module that refuses
// AT+WS46=?, a lost port on a page that never read the list, and a lost port
// after a pick.
TEST_F(Analyzer, SelectModeNeedsAModeAndAPressThatSendsNothingChangesNothing) {
  using namespace general;
  const auto& rows = generalView.lists[kListOperators].rows;
  module.script.answers.erase("AT+WS46=?");  // refused
  general.RefreshGeneralInfo(module.link, false);
  ASSERT_TRUE(generalView.combos[kComboNetworkMode].items.empty());
  general.OnOperatorList(module.link);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectMode));
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectIotTech));  // its list was read
  general.OnNetworkModeChanged();
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectMode));
  module.sent.clear();
  const uint64_t start = module.link.now;
  general.OnSelectMode(module.link);
  EXPECT_TRUE(module.sent.empty());
  EXPECT_EQ(module.link.now, start);  // no wait for an answer to nothing
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectMode));

  // The port lost: no list, no scan answer.
  module.link.open = false;
  general.RefreshGeneralInfo(module.link, false);
  general.OnOperatorList(module.link);
  EXPECT_FALSE(generalView.IsEnabled(kBtnSelectMode));
  general.OnSelectMode(module.link);
  EXPECT_EQ(rows.size(), 4u);

  // The list read, a mode picked, then the port lost: the command cannot
  // leave, so the operators stay listed and the controls come back.
  module.link.open = true;
  module.script.answers["AT+WS46=?"] = "+WS46: (12,22,25,28,29,30,31)";
  general.RefreshGeneralInfo(module.link, false);
  general.OnOperatorList(module.link);
  EXPECT_TRUE(generalView.IsEnabled(kBtnSelectMode));
  generalView.combos[kComboNetworkMode].selection = 1;
  general.OnNetworkModeChanged();
  ASSERT_TRUE(generalView.IsEnabled(kBtnSelectMode));
  module.link.open = false;
  module.sent.clear();
  general.OnSelectMode(module.link);
  EXPECT_TRUE(module.sent.empty());
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_TRUE(generalView.IsEnabled(kComboNetworkMode));
  EXPECT_TRUE(generalView.IsEnabled(kBtnRefresh));
  EXPECT_EQ(session.pause.Count(), 0);
}

TEST_F(Analyzer, RefreshButtonRefreshesBothPages) {
  using namespace general;
  general.OnRefresh(module.link);
  const Cmds asked = module.Commands();
  Cmds expected = kGeneralCommands;
  expected.insert(expected.end(), {"AT#MONI=0", "AT#MONI"});
  EXPECT_EQ(asked, expected);
  for (int on : {kBtnRefresh, kBtnOperatorList, kComboNetworkMode}) EXPECT_TRUE(generalView.IsEnabled(on));
  EXPECT_EQ(generalView.texts[kValImsi], " 222015602345678");
}

TEST_F(Analyzer, WithoutAChannelEveryExchangeIsATimeOut) {
  // A closed channel, and no channel at all.
  FakeClock clock;
  AtChannelLink none(nullptr, &clock);
  module.link.open = false;
  for (IAtLink* link : {static_cast<IAtLink*>(&module.link), static_cast<IAtLink*>(&none)}) {
    general.RefreshGeneralInfo(*link, false);
    EXPECT_TRUE(cells.RefreshCells(*link, false));
    general.OnOperatorList(*link);
    EXPECT_EQ(session.radio.operatorName, "No Operator Selected");
    EXPECT_EQ(session.radio.cregStatValue, 4);
    EXPECT_EQ(session.pause.Count(), 0);
    EXPECT_EQ(cellsView.texts[cells::kServingLine].rfind("Serving Cell: ", 0), 0u);
  }
}

}  // namespace
