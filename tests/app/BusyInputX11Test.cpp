// What the user does to the windows while an exchange with the module runs,
// as the window system delivers it (Xvfb, Qt's xcb platform, openbox): run
// through run_under_x11.sh. The window manager's close request during a long
// exchange, clicks made while the main window's Connect identifies the
// module, and both while a feature window waits for the module.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <optional>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "AtChannel.h"
#include "CustomDlg.h"
#include "FakeClock.h"
#include "InputHold.h"
#include "MainDlgFixture.h"
#include "NW_AN_GeneralInfo.h"
#include "PageView.h"
#include "QuillonApp.h"
#include "ScrollEdit.h"
#include "TerminalTools.h"
#include "VeltraDlg.h"
#include "WidgetPrompt.h"
#include "X11Client.h"
#include "ZarelNetworkAnalyzer.h"

namespace {

class BusyInputX11 : public MainDlgFixture {
 protected:
  void ShowDialog() {
    MakeDialog();
    dlg->m_pDisconnectClock = &clock;
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  }
  // Where the user clicks a main-window button: the window, and the
  // button's middle in the window's coordinates and the screen's.
  struct Spot {
    xcb_window_t window;
    QPoint local, global;
  };
  Spot SpotOf(const QToolButton* b) {
    const QPoint local = b->geometry().center();
    return {static_cast<xcb_window_t>(dlg->winId()), local, dlg->mapToGlobal(local)};
  }
  // The module started and the main window connected to it.
  void ConnectTo(const std::string& module, const std::function<void(modemsim::Scenario&)>& adjust = {}) {
    ASSERT_NO_FATAL_FAILURE(StartModule(module, adjust));
    ASSERT_NO_FATAL_FAILURE(ShowDialog());
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
  }
  // The user starts action (from the event loop, as a click would) and
  // closes the main window through the window manager while it runs; the
  // program must end as a close during an exchange ends it. Gives the
  // number of commands the module had before the action.
  size_t CloseDuring(const std::function<void()>& action);
  FakeClock clock;
};

// The module holds its operator list; two seconds into it the user closes
// the main window with its title bar's close button. The program ends
// within about two seconds, not when the module answers.
TEST_F(BusyInputX11, TheWindowManagersCloseDuringAScanEndsTheProgramAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartModule("net-4g", [](modemsim::Scenario& s) { s.state.scanDelayMs = 200; }));
  ASSERT_NO_FATAL_FAILURE(ShowDialog());
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  dlg->m_btnAtTerminal->click();
  QPointer<CZarelNetworkAnalyzer> analyzer = OpenNetworkAnalyzer(dlg->Session(), dlg->m_pCustomDlg);
  ASSERT_TRUE(WaitUntil([&] { return analyzer && analyzer->FirstRefreshDone(); }));
  sim->UpdateState([](modemsim::SimState& s) { s.scanDelayMs = 15000; });
  XClient x;
  ASSERT_TRUE(x.Ok());
  // As the program's start-up joins its end to the main window.
  EndProgramWith(*dlg);
  QElapsedTimer closed;
  QTimer::singleShot(0, analyzer.data(), [&] {
    qobject_cast<QPushButton*>(analyzer->GeneralPage()->Control(analyzer::general::kBtnOperatorList))->click();
  });
  QTimer::singleShot(2000, dlg.get(), [&] {
    ASSERT_TRUE(analyzer && analyzer->ActionRunning());
    ASSERT_TRUE(sim->WaitForReceived("AT+COPS=?", 0));
    closed.start();
    x.CloseRequest(static_cast<xcb_window_t>(dlg->winId()));
  });
  QTimer bound;  // a fault must not hang the test
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, qApp, &QCoreApplication::quit);
  bound.start(60000);
  qApp->exec();  // the program's own event loop
  ASSERT_TRUE(closed.isValid());
  EXPECT_LT(closed.elapsed(), 2000);
  EXPECT_TRUE(dlg->IsClosing());
  const std::vector<std::string> sent = sim->Commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "AT+COPS=?");  // nothing more went to the module
  delete analyzer.data();
}

// Connect, then Disconnect and Connect clicked in turn while the module is
// identified (its IMEI comes late): the clicks made meanwhile are dropped,
// so the module is identified once and the program stays connected.
TEST_F(BusyInputX11, ClicksMadeWhileConnectIdentifiesAreDropped) {
  ASSERT_NO_FATAL_FAILURE(StartModule("cellular", [](modemsim::Scenario& s) {
    modemsim::Reply imei = modemsim::Reply::FromText("356938035643809");
    imei.delayMs = 1500;
    s.Answer("AT+CGSN", imei);
  }));
  ASSERT_NO_FATAL_FAILURE(ShowDialog());
  XClient x;
  ASSERT_TRUE(x.Ok());
  const Spot connect = SpotOf(dlg->m_btnConnect), disconnect = SpotOf(dlg->m_btnDisconnect);
  const int droppedBefore = UserInputHold::Dropped();
  x.Click(connect.window, connect.local, connect.global);
  std::atomic<bool> clicked{false};
  std::thread user([&] {
    // The user goes on clicking while the program takes in the answer.
    if (sim->WaitForReceived("AT+CGSN", 10000)) {
      for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        x.Click(disconnect.window, disconnect.local, disconnect.global);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        x.Click(connect.window, connect.local, connect.global);
      }
    }
    clicked = true;
  });
  const bool connected = WaitUntil([&] { return clicked && dlg->m_bConnected.load(); });
  user.join();
  ASSERT_TRUE(connected);
  // Whatever was still to come has come.
  QTest::qWait(500);
  WaitUntil([&] { return !UserInputHold::Active(); }, 20000);
  EXPECT_EQ(Count(sim->Commands(), "AT+CGSN"), 1);
  EXPECT_TRUE(dlg->m_bConnected.load());
  EXPECT_FALSE(dlg->m_btnConnect->isEnabled());
  // Six clicks, each a press and a release.
  EXPECT_GE(UserInputHold::Dropped() - droppedBefore, 12);
}

// ---- feature windows waiting for the module ---------------------------------

// A top-level window of the program of the given class.
template <class W>
W* TopLevel() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* found = dynamic_cast<W*>(w)) return found;
  return nullptr;
}

// A feature window's action that waits for the module: how the user opens
// the window from the main window (or the terminal), the spot of the button
// or tab that starts the action, and the command the action sends once.
struct WindowAction {
  const char* name;
  std::function<void(CQuillonDlg&)> open;
  std::function<WidgetSpot(CQuillonDlg&)> spot;
  std::function<bool(const std::string&)> isListing;
};

WidgetSpot SpotOfConsumptionTab(int tab) {
  CVeltraDlg* w = TopLevel<CVeltraDlg>();
  QTabBar* bar = w ? w->findChild<QTabBar*>() : nullptr;
  return bar ? SpotIn(bar, bar->tabRect(tab).center()) : WidgetSpot{};
}

WidgetSpot SpotOfBandSelection(CQuillonDlg& dlg) {
  return SpotOfToolAction(dlg.m_pCustomDlg, "m_wndToolBar", "actionBandSelection");
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A phonebook read (AT+CPBR=1,250), not its range query (AT+CPBR=?).
bool IsPhonebookRead(const std::string& c) { return StartsWith(c, "AT+CPBR=") && c != "AT+CPBR=?"; }

std::vector<WindowAction> WindowActions() {
  return {
      {"SmsGetInbox", [](CQuillonDlg& d) { d.m_btnSms->click(); },
       [](CQuillonDlg&) { return SpotOfButton("CMfcPropSheetLS", "m_btnGetInbox"); },
       [](const std::string& c) { return StartsWith(c, "AT+CMGL"); }},
      {"PhonebookGetList", [](CQuillonDlg& d) { d.m_btnPhonebook->click(); },
       [](CQuillonDlg&) { return SpotOfButton("CPhonebookDlg", "m_btnGetList"); }, IsPhonebookRead},
      {"CallsGetList", [](CQuillonDlg& d) { d.m_btnCalls->click(); },
       [](CQuillonDlg&) { return SpotOfButton("CCallDlg", "m_btnGetList"); }, IsPhonebookRead},
      {"ConsumptionTab", [](CQuillonDlg& d) { d.m_btnConsume->click(); },
       [](CQuillonDlg&) { return SpotOfConsumptionTab(1); },
       [](const std::string& c) { return c == "AT#CONSUMECFG?"; }},
      {"BandSelection", [](CQuillonDlg& d) { d.m_btnAtTerminal->click(); }, SpotOfBandSelection,
       [](const std::string& c) { return c == "AT#BND=?"; }},
  };
}

// The program's event loop runs while the user, once the module has been
// sent a command (more than sentBefore), waits half a second and asks the
// window manager to close the main window at a moment the program is not
// writing (nothing sent for 100 ms: what it wrote before has arrived). A box
// that opens all the same is noted and answered, as the user would; a close
// that is lost ends the loop with 1 after 25 s.
struct CloseRun {
  int rc = -1;
  qint64 msAfterClose = -1;
  std::vector<std::string> boxes;
  std::string sentAfterClose;  // what reached the module after the close request
};
CloseRun RunWhileTheUserCloses(modemsim::ModemSim& sim, xcb_window_t mainWindow, size_t sentBefore) {
  XClient x;
  CloseRun run;
  if (!x.Ok()) return run;
  std::atomic<bool> requested{false};
  size_t receivedAtClose = 0;
  QElapsedTimer sinceClose;
  std::thread user([&] {
    for (int i = 0; i < 400 && sim.Commands().size() <= sentBefore; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    size_t seen = sim.Received().size();
    for (int quiet = 0, i = 0; quiet < 10 && i < 300; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      const size_t now = sim.Received().size();
      quiet = now == seen ? quiet + 1 : 0;
      seen = now;
    }
    sinceClose.start();
    x.CloseRequest(mainWindow);
    receivedAtClose = sim.Received().size();
    requested = true;
  });
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      run.boxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    }
  });
  answer.start(100);
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  bound.start(25000);
  run.rc = qApp->exec();
  user.join();
  if (requested) {
    run.msAfterClose = sinceClose.elapsed();
    // Whatever was still on its way has arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.sentAfterClose = sim.Received().substr(receivedAtClose);
  }
  return run;
}

// What a close during an exchange must give: the program ended within
// maxMs of the close, nothing more sent to the module, no box in the way,
// the settings written.
void ExpectEndedByTheClose(const CloseRun& run, CQuillonDlg& dlg, const FakeSettingsStore& store,
                           qint64 maxMs = 8000) {
  ASSERT_GE(run.msAfterClose, 0) << "the close was never requested";
  EXPECT_EQ(run.rc, 0) << "the program did not end after the close";
  EXPECT_LT(run.msAfterClose, maxMs);
  EXPECT_TRUE(dlg.IsClosing());
  EXPECT_EQ(run.sentAfterClose, "") << "sent to the module after the close";
  EXPECT_TRUE(run.boxes.empty()) << "a box opened: " << (run.boxes.empty() ? "" : run.boxes.front());
  EXPECT_FALSE(store.writes.empty()) << "the settings were not written";
}

size_t BusyInputX11::CloseDuring(const std::function<void()>& action) {
  EndProgramWith(*dlg);
  store.writes.clear();
  const size_t before = sim->Commands().size();
  QTimer::singleShot(0, dlg.get(), action);
  const CloseRun run = RunWhileTheUserCloses(*sim, static_cast<xcb_window_t>(dlg->winId()), before);
  ExpectEndedByTheClose(run, *dlg, store);
  return before;
}

void PrintTo(const WindowAction& a, std::ostream* os) { *os << a.name; }

class WindowWaits : public BusyInputX11, public ::testing::WithParamInterface<WindowAction> {
 protected:
  // Connected to the module, the window open and shown.
  void OpenWindow(const char* module) {
    ASSERT_NO_FATAL_FAILURE(ConnectTo(module));
    GetParam().open(*dlg);
    QTest::qWait(300);  // the window mapped and placed by the window manager
  }
  int Listings() const {
    const std::vector<std::string> c = sim->Commands();
    return static_cast<int>(std::count_if(c.begin(), c.end(), GetParam().isListing));
  }
};

// The module takes its time over every answer; the user clicks the
// window's button (or tab) four times while the first action waits: the
// clicks made meanwhile are dropped, so the action runs once.
TEST_P(WindowWaits, ClicksMadeWhileTheWindowWaitsAreDropped) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow("cellular"));
  const WidgetSpot spot = GetParam().spot(*dlg);
  ASSERT_NE(spot.window, 0u) << "the window's button was not found";
  XClient x;
  ASSERT_TRUE(x.Ok());
  sim->SetDelay(700);
  const size_t before = sim->Commands().size();
  const int listingsBefore = Listings();  // opening the window may read too
  const int droppedBefore = UserInputHold::Dropped();
  x.Click(spot.window, spot.local, spot.global);
  std::atomic<bool> clicked{false};
  std::thread user([&] {
    // Once the action has sent its first command, three more clicks.
    for (int i = 0; i < 400 && sim->Commands().size() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      x.Click(spot.window, spot.local, spot.global);
    }
    clicked = true;
  });
  WaitUntil([&] { return clicked.load(); });
  user.join();
  WaitQuiet(2000);
  EXPECT_EQ(Listings() - listingsBefore, 1);
  EXPECT_GE(UserInputHold::Dropped() - droppedBefore, 6);  // three clicks, each a press and a release
}

// The module holds its answers for longer than the window waits; while the
// window waits the user closes the main window through the window manager. The program ends once the
// exchange has timed out: no error box in the way, the settings written,
// the port no longer used.
TEST_P(WindowWaits, AWindowManagersCloseDuringTheWaitEndsTheProgram) {
  // Real boxes, as the program shows them.
  CWidgetPrompt boxes;
  services.prompt = &boxes;
  ASSERT_NO_FATAL_FAILURE(OpenWindow("cellular"));
  boxes.SetParent(dlg.get());
  const WidgetSpot spot = GetParam().spot(*dlg);
  ASSERT_NE(spot.window, 0u) << "the window's button was not found";
  EndProgramWith(*dlg);
  XClient x;
  ASSERT_TRUE(x.Ok());
  sim->SetDelay(60000);  // as good as silent, and what it is sent is seen
  store.writes.clear();
  const size_t before = sim->Commands().size();
  x.Click(spot.window, spot.local, spot.global);
  const CloseRun run = RunWhileTheUserCloses(*sim, static_cast<xcb_window_t>(dlg->winId()), before);
  ExpectEndedByTheClose(run, *dlg, store);
  // What the window still had to do sent nothing more.
  const std::shared_ptr<CAtChannel> channel = dlg->ChannelForAnyThread();
  EXPECT_TRUE(!channel || !channel->IsOpen());
}

// The terminal has just sent a command whose answer the module holds; the
// user presses the window's button, whose action waits for that answer
// before its first command, and closes the main window through the window
// manager meanwhile. The program ends at once, long before the wait's
// bound, and the window never sent a command.
TEST_P(WindowWaits, AWindowManagersCloseWhileTheWindowWaitsForTheTerminalsCommandSendsNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenWindow("cellular"));
  const WidgetSpot spot = GetParam().spot(*dlg);
  ASSERT_NE(spot.window, 0u) << "the window's button was not found";
  EndProgramWith(*dlg);
  XClient x;
  ASSERT_TRUE(x.Ok());
  modemsim::Reply held = modemsim::Reply::Ok({"+CREG: 0,1"});
  held.delayMs = 60000;
  sim->SetAnswer("AT+CREG?", held);
  store.writes.clear();
  const size_t before = sim->Commands().size();
  CCustomDlg* term = dlg->m_pCustomDlg;
  term->CommandEdit()->setPlainText(QStringLiteral("AT+CREG?"));
  term->OnExecute(false);
  x.Click(spot.window, spot.local, spot.global);
  const CloseRun run = RunWhileTheUserCloses(*sim, static_cast<xcb_window_t>(dlg->winId()), before);
  ExpectEndedByTheClose(run, *dlg, store, 2000);
  const std::vector<std::string> commands = sim->Commands();
  EXPECT_EQ(std::vector<std::string>(commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end()),
            std::vector<std::string>{"AT+CREG?"});
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowWaits, ::testing::ValuesIn(WindowActions()),
                         [](const ::testing::TestParamInfo<WindowAction>& i) { return std::string(i.param.name); });

// ---- actions of several exchanges: Connect, Disconnect, the consumption probe

// A module as Connect may meet it; the user closes the main window half a
// second into Connect. Connect ends at its next exchange, with nothing more
// sent, and opens no connection; no box (the handshake's time-out) is in the
// way.
struct ConnectModule {
  const char* name;
  std::function<modemsim::Scenario()> make;
};

modemsim::Scenario Named(const char* name, const std::function<void(modemsim::Scenario&)>& adjust) {
  modemsim::Scenario s;
  std::string error;
  EXPECT_TRUE(modemsim::LoadNamedScenario(name, &s, &error)) << error;
  adjust(s);
  return s;
}

std::vector<ConnectModule> ConnectModules() {
  return {
      // Answers nothing in time: the handshake waits.
      {"Silent", [] { return Named("cellular", [](modemsim::Scenario& s) { s.delayMs = 60000; }); }},
      // Takes ATE1 and echoes every command, but answers no identity query:
      // each step of the identification waits for its time-out.
      {"EchoesButAnswersNoIdentityQuery",
       [] {
         modemsim::Scenario s;  // the built-in commands only: ATE1 is answered
         s.Handle("AT", [](modemsim::Session&, const std::string&) -> std::optional<modemsim::Reply> {
           return modemsim::Reply::Silent();
         });
         return s;
       }},
      // Answers everything, each answer 400 ms late.
      {"Slow", [] { return Named("cellular", [](modemsim::Scenario& s) { s.delayMs = 400; }); }},
  };
}

void PrintTo(const ConnectModule& m, std::ostream* os) { *os << m.name; }

class ConnectCloses : public BusyInputX11, public ::testing::WithParamInterface<ConnectModule> {};

TEST_P(ConnectCloses, AWindowManagersCloseDuringConnectEndsItWithNothingMoreSent) {
  CWidgetPrompt boxes;
  services.prompt = &boxes;
  ASSERT_NO_FATAL_FAILURE(StartModule(GetParam().make()));
  ASSERT_NO_FATAL_FAILURE(ShowDialog());
  boxes.SetParent(dlg.get());
  EndProgramWith(*dlg);
  store.writes.clear();
  QTimer::singleShot(0, dlg.get(), [&] { dlg->m_btnConnect->click(); });
  const CloseRun run = RunWhileTheUserCloses(*sim, static_cast<xcb_window_t>(dlg->winId()), 0);
  // No step of Connect waits longer than 2 s before its next command.
  ExpectEndedByTheClose(run, *dlg, store, 4000);
  EXPECT_FALSE(dlg->m_bConnected.load());
}

INSTANTIATE_TEST_SUITE_P(Modules, ConnectCloses, ::testing::ValuesIn(ConnectModules()),
                         [](const ::testing::TestParamInfo<ConnectModule>& i) { return std::string(i.param.name); });

// Disconnect gives the module back its storages; it takes its time over the
// phonebook's. The user closes the main window meanwhile: the message
// storage's command is not sent, and the program ends.
TEST_F(BusyInputX11, AWindowManagersCloseWhileDisconnectGivesTheStoragesBackSendsNothingMore) {
  ASSERT_NO_FATAL_FAILURE(ConnectTo("cellular", [](modemsim::Scenario& s) { s.Silent("AT+CPBS=\"ME\""); }));
  // As a window of this connection recorded them before it changed them.
  dlg->m_strSavedPbStorage = "\"ME\"";
  dlg->m_strSavedMsgStorage = "\"ME\",\"ME\",\"ME\"";
  ASSERT_NO_FATAL_FAILURE(CloseDuring([&] { dlg->m_btnDisconnect->click(); }));
  const std::vector<std::string> sent = sim->Commands();
  EXPECT_EQ(Count(sent, "AT+CPBS=\"ME\""), 1);
  EXPECT_EQ(Count(sent, "AT+CPMS=\"ME\",\"ME\",\"ME\""), 0);
}

// A call is up; the user hangs up in the Calls window and the module takes
// 4 s over ATH. The user closes the main window meanwhile: once ATH is
// answered nothing more of the hang-up goes out, and the program ends.
TEST_F(BusyInputX11, AWindowManagersCloseWhileACallIsHungUpSendsNothingMore) {
  ASSERT_NO_FATAL_FAILURE(ConnectTo("cellular"));
  dlg->m_btnCalls->click();
  QTest::qWait(300);  // the window mapped and placed by the window manager
  QWidget* calls = TopLevelNamed("CCallDlg");
  ASSERT_TRUE(calls && calls->isVisible());
  auto* number = calls->findChild<QLineEdit*>(QStringLiteral("m_wndNumber"));
  auto* doCall = calls->findChild<QPushButton*>(QStringLiteral("m_btnDoCall"));
  auto* hangUp = calls->findChild<QPushButton*>(QStringLiteral("m_btnDisconnect"));
  ASSERT_TRUE(number && doCall && hangUp);
  number->setText(QStringLiteral("0612345678"));
  doCall->click();
  ASSERT_TRUE(sim->WaitForReceived("ATD0612345678;\r", 10000));
  ASSERT_TRUE(WaitUntil([&] { return hangUp->isEnabled(); }));
  QTest::qWait(300);  // the call answered

  modemsim::Reply held = modemsim::Reply::Ok();
  held.delayMs = 4000;
  sim->SetAnswer("ATH", held);
  ASSERT_NO_FATAL_FAILURE(CloseDuring([hangUp] { hangUp->click(); }));
  const std::vector<std::string> sent = sim->Commands();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), "ATH");
}

// The consumption window asks the module whether it has the monitor, and
// asks again when the first question goes unanswered. The user closes the
// main window during the first: the question is not asked again.
TEST_F(BusyInputX11, AWindowManagersCloseWhileTheConsumptionWindowProbesSendsNothingMore) {
  ASSERT_NO_FATAL_FAILURE(ConnectTo("cellular", [](modemsim::Scenario& s) { s.Silent("AT#ENACONSUME?"); }));
  ASSERT_NO_FATAL_FAILURE(CloseDuring([&] { dlg->m_btnConsume->click(); }));
  EXPECT_EQ(Count(sim->Commands(), "AT#ENACONSUME?"), 1);
}

// The terminal's application download readies the module (its folder, then
// the file's name and size) before the file goes out. The module takes its
// time over the folder; the user closes the main window meanwhile: nothing
// more of the download is sent, and the program ends.
TEST_F(BusyInputX11, AWindowManagersCloseWhileTheApplicationDownloadIsReadiedSendsNothingMore) {
  struct PickedFile : ITerminalToolsUi {
    std::string OpenFile(const std::string&, const std::string&, const std::string&) override { return file; }
    bool ChooseReflash(const ReflashPorts&, const std::string&, std::string&, std::string&) override { return false; }
    std::string file;
  } files;
  files.file = tmp.filePath(QStringLiteral("demo.bin")).toStdString();
  std::ofstream(files.file, std::ios::binary) << std::string(300, 'a');
  services.toolsUi = &files;
  ASSERT_NO_FATAL_FAILURE(ConnectTo("m2m", [](modemsim::Scenario& s) { s.Silent("AT#M2MCHDIR=\"/mod\""); }));
  size_t before = 0;
  ASSERT_NO_FATAL_FAILURE(before = CloseDuring([&] { dlg->m_terminalTools->OnDravelDwnl(); }));
  const std::vector<std::string> sent = sim->Commands();
  ASSERT_GT(sent.size(), before);
  EXPECT_EQ(sent[before], "AT#M2MCHDIR=\"/mod\"");
  EXPECT_EQ(sent.size(), before + 1) << sent.back();
}

// ---- the port-lost notice -----------------------------------------------------

// The module is unplugged (its line hangs up) and the user closes the main
// window a few milliseconds later, as the program takes in the loss and
// opens its notice. The notice does not swallow the close: the program
// ends, its settings written. Several spacings, each with a program of its
// own.
TEST_F(BusyInputX11, ACloseRightAfterThePortIsLostEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
  XClient x;
  ASSERT_TRUE(x.Ok());
  CWidgetPrompt boxes;
  services.prompt = &boxes;
  for (const int delayMs : {0, 5, 10, 15, 20, 25}) {
    SCOPED_TRACE("close " + std::to_string(delayMs) + " ms after the hang-up");
    ASSERT_NO_FATAL_FAILURE(ShowDialog());
    boxes.SetParent(dlg.get());
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
    QTest::qWait(300);  // the receive loop running, the window placed
    EndProgramWith(*dlg);
    store.writes.clear();
    const auto window = static_cast<xcb_window_t>(dlg->winId());
    std::thread user([&] {
      sim->CloseLine();
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      x.CloseRequest(window);
    });
    std::vector<std::string> shown;
    QTimer answer;  // the user answers a box that opens all the same
    QObject::connect(&answer, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        shown.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    answer.start(100);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    bound.start(5000);
    const int rc = qApp->exec();
    user.join();
    boxes.SetParent(nullptr);
    EXPECT_EQ(rc, 0) << "the close was lost"
                     << (shown.empty() ? std::string() : ", after the box \"" + shown.front() + "\"");
    EXPECT_TRUE(dlg->IsClosing());
    EXPECT_FALSE(store.writes.empty()) << "the settings were not written";
    dlg.reset();
    std::string error;
    ASSERT_TRUE(sim->Replug(&error)) << error;
  }
}

}  // namespace

int main(int argc, char** argv) { return RunX11Tests(argc, argv); }
