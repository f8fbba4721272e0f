// The network analyzer window over the simulated module, with the real main
// dialog, terminal, channel and session: opening from the terminal, the
// windows it disables, its pages after the first refresh, the operator list
// and a selection, double-clicks, and a close asked for during an action.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <thread>

#include "AppTestSupport.h"
#include "CustomDlg.h"
#include "ScrollEdit.h"
#include "TransparentControls.h"
#include "MainDlgFixture.h"
#include "ModemSim.h"
#include "NW_AN_GeneralInfo.h"
#include "NetworkAnalyzerCelssInformation.h"
#include "PageView.h"
#include "QuillonApp.h"
#include "QuillonDlg.h"
#include "ZarelNetworkAnalyzer.h"

using namespace analyzer;

namespace {

// Short pauses as they are (the module's answer needs them to arrive); the
// long waits for the module to settle after a change cut to 100 ms.
class ShortSleepClock final : public IClock {
 public:
  uint64_t NowMs() override { return SteadyClock::Instance().NowMs(); }
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t ms,
              const std::function<bool()>& pred) override {
    return SteadyClock::Instance().WaitOn(cv, lk, ms, pred);
  }
  void SleepMs(uint64_t ms) override {
    if (ms >= 5000) ++longSleeps;
    SteadyClock::Instance().SleepMs(std::min<uint64_t>(ms, 100));
  }
  int longSleeps = 0;
};

bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QTest::qWait(10);
  return done();
}

QString Text(CAnalyzerPage* page, int id) {
  auto* l = qobject_cast<QLabel*>(page->Control(id));
  return l ? l->text() : QString();
}

class AnalyzerWindow : public MainDlgFixture {
 protected:
  void TearDown() override {
    delete analyzer.data();
    MainDlgFixture::TearDown();
  }
  // entries: scenario lines on top of the named scenario.
  void Start(const std::string& scenario, const std::string& entries = {}) {
    ASSERT_NO_FATAL_FAILURE(StartModule(scenario, [&](modemsim::Scenario& s) {
      s.state.scanDelayMs = 200;
      ASSERT_TRUE(s.Parse(entries));
    }));
    MakeDialog();
    dlg->show();
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
    dlg->m_btnAtTerminal->click();
  }
  // Opens as the terminal's command does, with short pauses.
  void Open() {
    analyzer = OpenNetworkAnalyzer(dlg->Session(), dlg->m_pCustomDlg, &clock);
    ASSERT_TRUE(WaitUntil([&] { return analyzer && analyzer->FirstRefreshDone(); }));
  }
  CNW_AN_GeneralInfo* General() { return analyzer->GeneralPage(); }
  CNetworkAnalyzerCelssInformation* Cells() { return analyzer->CellsPage(); }
  QTableWidget* Operators() { return qobject_cast<QTableWidget*>(General()->Control(general::kListOperators)); }
  QPushButton* Button(int id) { return qobject_cast<QPushButton*>(General()->Control(id)); }
  std::vector<std::string> CommandsLike(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : sim->Commands())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  ShortSleepClock clock;
  QPointer<CZarelNetworkAnalyzer> analyzer;
};

TEST_F(AnalyzerWindow, TheTerminalOpensANewWindowEachTimeAndClosingGivesTheWindowsBack) {
  Start("net-4g");
  QAction* command = dlg->m_pCustomDlg->findChild<QAction*>("actionNetworkAnalyzer");
  ASSERT_TRUE(command && command->isEnabled());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    command->trigger();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* a = qobject_cast<CZarelNetworkAnalyzer*>(w); a && a->isVisible()) analyzer = a;
    ASSERT_TRUE(analyzer);
    EXPECT_FALSE(dlg->isEnabled());
    EXPECT_FALSE(dlg->m_pCustomDlg->isEnabled());
    EXPECT_TRUE(analyzer->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return analyzer->FirstRefreshDone(); }));
    EXPECT_EQ(Text(General(), general::kValRegistration), "Registered, Home Network");
    EXPECT_EQ(Text(General(), general::kValTechnology), " 4G");
    EXPECT_EQ(Text(General(), general::kValSimOperator), " Lumina Mobile");
    EXPECT_EQ(analyzer->Tabs()->currentWidget(), General());
    // Each answer shows once in the terminal: the page echoes it, the
    // receive loop is held off.
    const QString log = dlg->m_pCustomDlg->TextPane()->toPlainText();
    EXPECT_EQ(log.count("+CREG: 0,1"), round + 1);
    // The title bar's close box, then the Close button (Enter).
    if (round == 0)
      analyzer->close();
    else
      QTest::keyClick(analyzer, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(analyzer);
    EXPECT_TRUE(dlg->isEnabled());
    EXPECT_TRUE(dlg->m_pCustomDlg->isEnabled());
  }
}

TEST_F(AnalyzerWindow, CellsOperatorsAndASelection) {
  Start("net-2g");
  Open();
  using namespace cells;
  auto* table = qobject_cast<QTableWidget*>(Cells()->Control(kList));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->columnCount(), 11);
  ASSERT_EQ(table->rowCount(), 4);
  EXPECT_EQ(table->item(0, 10)->text(), "Lumina Mobile");
  EXPECT_EQ(table->item(3, 0)->text(), "N3");
  EXPECT_EQ(Text(Cells(), kLblGsmBand), "Current selected GSM Band: GSM 900MHz");
  EXPECT_TRUE(Cells()->Control(kLblGsmBand)->isEnabled());
  EXPECT_FALSE(Cells()->Control(kLblUmtsBand)->isEnabled());
  EXPECT_EQ(Text(Cells(), kTitle), "Access Technology Selected: GSM    ( 2G )");

  Button(general::kBtnOperatorList)->click();
  QTableWidget* list = Operators();
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->item(0, 0)->text(), "current");
  EXPECT_EQ(list->item(1, 1)->text(), "Corvane (Corvane)");
  EXPECT_EQ(list->item(2, 0)->text(), "forbidden");
  QPushButton* select = Button(general::kBtnSelectOperator);
  EXPECT_FALSE(select->isEnabled());

  // A double-click on the forbidden operator sends nothing.
  sim->ClearReceived();
  const QRect forbidden = list->visualRect(list->model()->index(2, 1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, forbidden.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, forbidden.center());
  QTest::qWait(50);
  EXPECT_TRUE(CommandsLike("AT+COPS=1").empty());
  EXPECT_FALSE(select->isEnabled());

  // A click on the available one, then Select Operator.
  const QRect available = list->visualRect(list->model()->index(1, 1));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, available.center());
  ASSERT_TRUE(select->isEnabled());
  select->click();
  EXPECT_EQ(CommandsLike("AT+COPS=1"), (std::vector<std::string>{"AT+COPS=1,0,\"Corvane\",0"}));
  EXPECT_EQ(clock.longSleeps, 1);  // the wait for the module to register
  EXPECT_EQ(Text(General(), general::kValSelectionMode), " Manual Selection");
  EXPECT_EQ(Text(General(), general::kValNetworkName), " Corvane");
  EXPECT_TRUE(Button(general::kBtnAutomaticSel)->isEnabled());
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_FALSE(select->isEnabled());
  EXPECT_EQ(Text(Cells(), kTitle), "Access Technology Selected: GSM    ( 2G )");

  Button(general::kBtnAutomaticSel)->click();
  EXPECT_EQ(Text(General(), general::kValSelectionMode), " Automatic Selection");
  EXPECT_EQ(Text(General(), general::kValNetworkName), " Lumina Mobile");
}

// A module without #WS46: after a scan "Select IoT Tech" stays off beside
// its empty list, and the operators stay listed.
TEST_F(AnalyzerWindow, SelectIotTechStaysOffWithNothingToSelect) {
  Start("net-2g", "AT#WS46=? => ERROR\n");
  Open();
  auto* iot = qobject_cast<QComboBox*>(General()->Control(general::kComboIotTech));
  ASSERT_TRUE(iot);
  EXPECT_FALSE(iot->isEnabled());
  EXPECT_EQ(iot->count(), 0);
  Button(general::kBtnOperatorList)->click();
  ASSERT_EQ(Operators()->rowCount(), 3);
  EXPECT_FALSE(Button(general::kBtnSelectIotTech)->isEnabled());
  EXPECT_TRUE(Button(general::kBtnSelectMode)->isEnabled());
  EXPECT_EQ(CommandsLike("AT#WS46="), std::vector<std::string>{"AT#WS46=?"});  // asked, nothing set
}

// A module that refuses AT+WS46=?: after a scan "Select Mode" stays off
// beside its empty list; a press that comes all the same sends nothing and
// keeps the operators listed.
TEST_F(AnalyzerWindow, SelectModeStaysOffWithNothingToSelect) {
  Start("net-2g", "AT+WS46=? => ERROR\n");
  Open();
  auto* mode = qobject_cast<QComboBox*>(General()->Control(general::kComboNetworkMode));
  ASSERT_TRUE(mode);
  EXPECT_EQ(mode->count(), 0);
  Button(general::kBtnOperatorList)->click();
  ASSERT_EQ(Operators()->rowCount(), 3);
  EXPECT_FALSE(Button(general::kBtnSelectMode)->isEnabled());
  General()->OnBnClickedSelectMode();
  EXPECT_EQ(Operators()->rowCount(), 3);
  EXPECT_EQ(CommandsLike("AT+WS46="), std::vector<std::string>{"AT+WS46=?"});  // asked, nothing set
}

// A row picked with the keys, then a click on empty space: nothing is
// selected, and "Select Operator" goes off with the selection.
TEST_F(AnalyzerWindow, SelectOperatorGoesOffWhenTheKeysSelectionIsCleared) {
  Start("net-2g");
  Open();
  Button(general::kBtnOperatorList)->click();
  QTableWidget* list = Operators();
  ASSERT_EQ(list->rowCount(), 3);
  QPushButton* select = Button(general::kBtnSelectOperator);
  list->selectionModel()->setCurrentIndex(list->model()->index(0, 1), QItemSelectionModel::NoUpdate);
  QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->currentRow(), 1);  // "Corvane", available
  ASSERT_TRUE(list->selectionModel()->isRowSelected(1, {}));
  ASSERT_TRUE(select->isEnabled());
  const QPoint below(list->viewport()->width() / 2, list->viewport()->height() - 4);
  ASSERT_FALSE(list->indexAt(below).isValid());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
  EXPECT_FALSE(list->selectionModel()->hasSelection());
  EXPECT_FALSE(select->isEnabled());
  EXPECT_EQ(General()->Logic().SelectedOperator(), -1);
  General()->OnBnClickedSelectOperator();
  EXPECT_TRUE(CommandsLike("AT+COPS=1").empty());
}

TEST_F(AnalyzerWindow, AModeChangeMovesTheModuleAndTheCellsFollow) {
  Start("net-4g");
  Open();
  auto* mode = qobject_cast<QComboBox*>(General()->Control(general::kComboNetworkMode));
  ASSERT_EQ(mode->count(), 7);
  EXPECT_EQ(mode->currentText(), "25 - GERAN / UTRAN / E-UTRAN");
  QPushButton* selectMode = Button(general::kBtnSelectMode);
  EXPECT_FALSE(selectMode->isEnabled());
  mode->setCurrentIndex(1);
  emit mode->activated(1);  // the user's pick
  ASSERT_TRUE(selectMode->isEnabled());
  selectMode->click();
  EXPECT_EQ(sim->State().ws46, 22);
  EXPECT_EQ(Text(General(), general::kValTechnology), " 3G");
  EXPECT_EQ(mode->currentText(), "22 - UTRAN only");
  EXPECT_FALSE(selectMode->isEnabled());
  auto* table = qobject_cast<QTableWidget*>(Cells()->Control(cells::kList));
  EXPECT_EQ(table->columnCount(), 10);
  EXPECT_EQ(table->rowCount(), 3);
  EXPECT_EQ(Text(Cells(), cells::kLblUmtsBand), "Current Selected UMTS Band: 2100 MHz (FDD I)");
}

// The module's current network mode and IoT technology not understood: its
// queries refused, or answered after their wait. The lists are filled but
// show no pick, the Select buttons stay off, also after Operator List, and a
// press all the same sends no mode.
TEST_F(AnalyzerWindow, AListShowsNoModeTheModuleDidNotReport) {
  const struct {
    const char* what;
    const char* entries;
  } cases[] = {
      {"refused", "AT+WS46? => ERROR\nAT#WS46? => ERROR\n"},
      {"late", "AT+WS46? => +WS46: 25 ;; delay=2500\nAT#WS46? => #WS46: 2 ;; delay=2500\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    delete analyzer.data();
    dlg.reset();
    ASSERT_NO_FATAL_FAILURE(Start("net-4g", c.entries));
    Open();
    auto* mode = qobject_cast<QComboBox*>(General()->Control(general::kComboNetworkMode));
    auto* iot = qobject_cast<QComboBox*>(General()->Control(general::kComboIotTech));
    ASSERT_EQ(mode->count(), 7);
    ASSERT_EQ(iot->count(), 3);
    EXPECT_EQ(mode->currentIndex(), -1) << mode->currentText().toStdString();
    EXPECT_EQ(iot->currentIndex(), -1) << iot->currentText().toStdString();
    Button(general::kBtnOperatorList)->click();
    ASSERT_EQ(Operators()->rowCount(), 9);
    EXPECT_FALSE(Button(general::kBtnSelectMode)->isEnabled());
    EXPECT_FALSE(Button(general::kBtnSelectIotTech)->isEnabled());
    General()->OnBnClickedSelectMode();
    General()->OnBnClickedSelectIotTech();
    EXPECT_EQ(CommandsLike("AT+WS46="), std::vector<std::string>{"AT+WS46=?"});
    EXPECT_EQ(CommandsLike("AT#WS46="), std::vector<std::string>{"AT#WS46=?"});
    EXPECT_EQ(sim->State().ws46, 25);
    EXPECT_EQ(Operators()->rowCount(), 9);
  }
}

// A phone simulator's exact answers: the list and the current mode bare,
// the IoT queries unknown. The mode it reported is shown and can be picked
// again; nothing else is.
TEST_F(AnalyzerWindow, AModeReportedBareIsShown) {
  Start("cellular", "AT+WS46=? => (12)\nAT+WS46? => 12\nAT#WS46=? => ERROR\nAT#WS46? => ERROR\n");
  Open();
  auto* mode = qobject_cast<QComboBox*>(General()->Control(general::kComboNetworkMode));
  auto* iot = qobject_cast<QComboBox*>(General()->Control(general::kComboIotTech));
  ASSERT_EQ(mode->count(), 1);
  EXPECT_EQ(mode->currentText(), "12 - GERAN only");
  EXPECT_EQ(General()->Logic().CurrentModePos(), 0);
  EXPECT_EQ(iot->count(), 0);
  EXPECT_EQ(iot->currentIndex(), -1);
  Button(general::kBtnOperatorList)->click();
  EXPECT_TRUE(Button(general::kBtnSelectMode)->isEnabled());
  EXPECT_FALSE(Button(general::kBtnSelectIotTech)->isEnabled());
  General()->OnBnClickedSelectMode();
  EXPECT_EQ(CommandsLike("AT+WS46="), (std::vector<std::string>{"AT+WS46=?", "AT+WS46=12"}));
  EXPECT_EQ(CommandsLike("AT#WS46="), std::vector<std::string>{"AT#WS46=?"});
}

// The mode list's answer comes after its wait, in the middle of the next
// query: each answer is still taken as its own command's. The IoT list
// shows the module's value, the mode list stays empty, and after Operator
// List only the IoT button is on, for the reported value.
TEST_F(AnalyzerWindow, ALateListAnswerIsNotTakenForTheNextQuerysAnswer) {
  Start("cellular", "AT+WS46=? => +WS46: (12,22,25,28,29,30,31) ;; delay=2500\n");
  Open();
  auto* mode = qobject_cast<QComboBox*>(General()->Control(general::kComboNetworkMode));
  auto* iot = qobject_cast<QComboBox*>(General()->Control(general::kComboIotTech));
  ASSERT_EQ(iot->count(), 3);
  EXPECT_EQ(iot->currentText(), "2 - CAT-M1 / NB-IoT");
  EXPECT_EQ(General()->Logic().CurrentIotPos(), 2);
  EXPECT_EQ(mode->count(), 0);
  EXPECT_EQ(mode->currentIndex(), -1);
  Button(general::kBtnOperatorList)->click();
  EXPECT_FALSE(Button(general::kBtnSelectMode)->isEnabled());
  General()->OnBnClickedSelectMode();
  EXPECT_EQ(CommandsLike("AT+WS46="), std::vector<std::string>{"AT+WS46=?"});
  EXPECT_EQ(sim->State().ws46, 25);
}

TEST_F(AnalyzerWindow, ACloseDuringAnActionWaitsForItsEnd) {
  Start("net-4g");
  Open();
  sim->UpdateState([](modemsim::SimState& s) { s.scanDelayMs = 600; });
  // The close box while the scan runs: the window stays until it is over.
  bool stillOpen = false;
  QTimer::singleShot(200, analyzer.data(), [&] {
    analyzer->close();
    stillOpen = analyzer && analyzer->isVisible() && analyzer->ActionRunning();
  });
  Button(general::kBtnOperatorList)->click();
  EXPECT_TRUE(stillOpen);
  ASSERT_TRUE(analyzer);
  EXPECT_EQ(Operators()->rowCount(), 9);  // the scan's answer was read whole
  ASSERT_TRUE(WaitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !analyzer;
  }));
  EXPECT_TRUE(dlg->isEnabled());
  EXPECT_TRUE(dlg->m_pCustomDlg->isEnabled());
  // The module was left as it was, and the receive loop polls again.
  EXPECT_EQ(dlg->m_bRxPause.Count(), 0);
}

// The module unplugged while the analyzer is open (it has disabled the main
// window): the program disconnects all the same, the analyzer's actions end
// at once on the closed channel, and once it is closed Connect works again.
TEST_F(AnalyzerWindow, AnUnplugUnderTheAnalyzerDisconnectsAndConnectWorksAfterIt) {
  Start("net-4g");
  Open();
  sim->CloseLine();
  ASSERT_TRUE(WaitUntil([&] { return !dlg->m_bConnected.load(); }, 5000)) << "still connected to a dead port";
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].find("was closed"), std::string::npos) << prompt.shown[0];
  // The analyzer still has the main window; its buttons are as after a
  // Disconnect for when it is back.
  EXPECT_FALSE(dlg->isEnabled());
  EXPECT_TRUE(dlg->m_btnConnect->isEnabledTo(dlg.get()));
  EXPECT_FALSE(dlg->m_btnDisconnect->isEnabledTo(dlg.get()));

  // Another action: nothing to talk to, over at once.
  QPushButton* refresh = Button(general::kBtnRefresh);
  ASSERT_TRUE(refresh->isEnabled());
  QElapsedTimer t;
  t.start();
  refresh->click();
  EXPECT_LT(t.elapsed(), 1000);

  analyzer->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(analyzer);
  EXPECT_TRUE(dlg->m_btnConnect->isEnabled());
  ASSERT_TRUE(sim->Replug());
  dlg->m_strComPort = sim->SlavePath();
  dlg->m_btnConnect->click();
  EXPECT_TRUE(dlg->m_bConnected.load()) << prompt.shown.back();
  EXPECT_EQ(dlg->m_staticImei->text(), "356938035643809");
}

// Closing the program while an analyzer action waits for the module (an
// operator scan may take minutes, a change waits for the module to settle):
// the wait ends at once, nothing more is sent, and the program's event loop
// ends within about two seconds. The action runs on the real pumping clock.
TEST_F(AnalyzerWindow, ClosingTheProgramEndsAWaitingActionAtOnce) {
  struct Case {
    const char* name;
    std::function<void()> start;  // the action, as the user starts it
    const char* lastCommand;      // the last one the module gets
  };
  const Case cases[] = {
      {"operator scan", [&] { Button(general::kBtnOperatorList)->click(); }, "AT+COPS=?"},
      {"network mode change, then its settling",
       [&] {
         auto* mode = qobject_cast<QComboBox*>(General()->Control(general::kComboNetworkMode));
         mode->setCurrentIndex(1);
         emit mode->activated(1);
         Button(general::kBtnSelectMode)->click();
       },
       "AT+WS46=22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delete analyzer.data();
    dlg.reset();
    ASSERT_NO_FATAL_FAILURE(Start("net-4g"));
    sim->UpdateState([](modemsim::SimState& s) { s.scanDelayMs = 20000; });
    analyzer = OpenNetworkAnalyzer(dlg->Session(), dlg->m_pCustomDlg);
    ASSERT_TRUE(WaitUntil([&] { return analyzer && analyzer->FirstRefreshDone(); }));
    // As the program's start-up joins its end to the main window.
    EndProgramWith(*dlg);
    QElapsedTimer closed;
    QTimer::singleShot(0, analyzer.data(), [&] { c.start(); });
    QTimer::singleShot(500, dlg.get(), [&] {
      ASSERT_TRUE(analyzer && analyzer->ActionRunning());
      closed.start();
      dlg->close();  // the main window's close box
    });
    QTimer bound;  // a fault must not hang the test
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, qApp, &QCoreApplication::quit);
    bound.start(60000);
    qApp->exec();  // the program's own event loop
    ASSERT_TRUE(closed.isValid());
    EXPECT_LT(closed.elapsed(), 2000);
    const std::vector<std::string> sent = sim->Commands();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), c.lastCommand);
  }
}

}  // namespace
