// Waits that end something rather than ask the module a question, as the
// window system delivers what the user does meanwhile (Xvfb, Qt's xcb
// platform, openbox): run through run_under_x11.sh. The wait for a call to
// end (the module takes its time over ATH), and the firmware hand-over's
// shutdown and disconnect with the user closing the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CallDlg.h"
#include "CustomDlg.h"
#include "FakeClock.h"
#include "FlashToolLauncher.h"
#include "InputHold.h"
#include "MainDlgFixture.h"
#include "QuillonApp.h"
#include "TerminalTools.h"
#include "X11Client.h"

namespace {

constexpr const char* kNumber = "0612345678";
constexpr const char* kDial = "ATD0612345678;";

WidgetSpot SpotOfMainButton(QToolButton* b) { return SpotIn(b, b->rect().center()); }

bool Shown(const char* window) {
  QWidget* w = TopLevelNamed(window);
  return w && w->isVisible();
}

class HangUpX11 : public MainDlgFixture {
 protected:
  // disconnectClock: the main window's Disconnect pauses on it; null: real
  // time, as the user has it.
  void ShowDialog(IClock* disconnectClock) {
    MakeDialog();
    dlg->m_pDisconnectClock = disconnectClock;
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  }
  FakeClock clock;
};

// ---- the wait for a call to end ---------------------------------------------

// A call placed from one of the windows; the user starts its hang-up (a
// click that makes the program wait for the call to end) and, once the
// module has been sent ATH, clicks more; the window shown at the end.
struct HangUpCase {
  const char* name;
  std::function<void(CQuillonDlg&)> open;  // the window the call is placed from
  const char* window;                      // its object name
  std::function<WidgetSpot(CQuillonDlg&)> hangUp;
  std::function<std::vector<WidgetSpot>(CQuillonDlg&)> meanwhile;
  const char* shownAfter;
};

void PrintTo(const HangUpCase& c, std::ostream* os) { *os << c.name; }

std::vector<WidgetSpot> Times(int n, const WidgetSpot& spot) { return std::vector<WidgetSpot>(n, spot); }

std::vector<HangUpCase> HangUpCases() {
  return {
      {"CallsDisconnect", [](CQuillonDlg& d) { d.m_btnCalls->click(); }, "CCallDlg",
       [](CQuillonDlg&) { return SpotOfButton("CCallDlg", "m_btnDisconnect"); },
       [](CQuillonDlg&) { return Times(3, SpotOfButton("CCallDlg", "m_btnDoCall")); }, "CCallDlg"},
      {"PhonebookDisconnect", [](CQuillonDlg& d) { d.m_btnPhonebook->click(); }, "CPhonebookDlg",
       [](CQuillonDlg&) { return SpotOfButton("CPhonebookDlg", "m_btnDisconnect"); },
       [](CQuillonDlg&) { return Times(3, SpotOfButton("CPhonebookDlg", "m_btnDoCall")); }, "CPhonebookDlg"},
      // Another window ends the call before it shows.
      {"MainWindowSmsThenPhonebook", [](CQuillonDlg& d) { d.m_btnCalls->click(); }, "CCallDlg",
       [](CQuillonDlg& d) { return SpotOfMainButton(d.m_btnSms); },
       [](CQuillonDlg& d) { return std::vector<WidgetSpot>{SpotOfMainButton(d.m_btnPhonebook)}; },
       "CMfcPropSheetLS"},
  };
}

class CallHangUps : public HangUpX11, public ::testing::WithParamInterface<HangUpCase> {};

// The module holds its answer to ATH for 4 s; the clicks made while the
// program waits for the call to end are dropped: nothing is dialled again,
// no other window opens.
TEST_P(CallHangUps, ClicksMadeWhileTheCallEndsAreDropped) {
  const HangUpCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
  ASSERT_NO_FATAL_FAILURE(ShowDialog(&clock));
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  c.open(*dlg);
  QTest::qWait(300);  // the window mapped and placed by the window manager
  QWidget* window = TopLevelNamed(c.window);
  ASSERT_TRUE(window && window->isVisible());
  auto* number = window->findChild<QLineEdit*>(QStringLiteral("m_wndNumber"));
  ASSERT_TRUE(number);
  number->setText(QString::fromLatin1(kNumber));
  ButtonOf(c.window, "m_btnDoCall")->click();
  ASSERT_TRUE(sim->WaitForReceived(std::string(kDial) + "\r", 10000));
  ASSERT_TRUE(WaitUntil([&] { return ButtonOf(c.window, "m_btnDisconnect")->isEnabled(); }));
  QTest::qWait(300);  // the call answered

  modemsim::Reply held = modemsim::Reply::Ok();
  held.delayMs = 4000;
  sim->SetAnswer("ATH", held);
  const WidgetSpot hangUp = c.hangUp(*dlg);
  const std::vector<WidgetSpot> meanwhile = c.meanwhile(*dlg);
  ASSERT_NE(hangUp.window, 0u);
  for (const WidgetSpot& s : meanwhile) ASSERT_NE(s.window, 0u);
  XClient x;
  ASSERT_TRUE(x.Ok());
  const int droppedBefore = UserInputHold::Dropped();
  x.Click(hangUp.window, hangUp.local, hangUp.global);
  std::atomic<bool> clicked{false}, hangUpSent{false};
  std::thread user([&] {
    hangUpSent = sim->WaitForReceived("ATH\r", 10000);
    for (const WidgetSpot& s : meanwhile) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      x.Click(s.window, s.local, s.global);
    }
    clicked = true;
  });
  WaitUntil([&] { return clicked.load(); });
  user.join();
  ASSERT_TRUE(hangUpSent);
  WaitQuiet(2000);
  WaitUntil([&] { return !UserInputHold::Active(); });

  const std::vector<std::string> sent = sim->Commands();
  EXPECT_EQ(Count(sent, kDial), 1);
  EXPECT_EQ(Count(sent, "AT#DIALMODE=0"), 1);
  EXPECT_EQ(sent.back(), "ATH") << "sent after the hang-up: " << sent.back();
  for (const char* w : {"CCallDlg", "CPhonebookDlg", "CMfcPropSheetLS"})
    EXPECT_EQ(Shown(w), std::string(w) == c.shownAfter) << w;
  // Each click a press and a release.
  EXPECT_GE(UserInputHold::Dropped() - droppedBefore, 2 * static_cast<int>(meanwhile.size()));
}

INSTANTIATE_TEST_SUITE_P(Calls, CallHangUps, ::testing::ValuesIn(HangUpCases()),
                         [](const ::testing::TestParamInfo<HangUpCase>& i) { return std::string(i.param.name); });

// A second number's SIM check gets its answer after its 2 s: the call that
// is up stays known, and the window manager's close of the main window
// hangs it up before the program ends.
TEST_F(HangUpX11, TheWindowManagersCloseHangsUpACallKeptAfterAFailedCheck) {
  ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
  ASSERT_NO_FATAL_FAILURE(ShowDialog(nullptr));
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  dlg->m_btnCalls->click();
  QTest::qWait(300);  // the window mapped and placed by the window manager
  auto* calls = qobject_cast<CCallDlg*>(TopLevelNamed("CCallDlg"));
  ASSERT_TRUE(calls && calls->isVisible());
  auto* number = calls->findChild<QLineEdit*>(QStringLiteral("m_wndNumber"));
  ASSERT_TRUE(number);
  number->setText(QString::fromLatin1(kNumber));
  ButtonOf("CCallDlg", "m_btnDoCall")->click();
  ASSERT_TRUE(sim->WaitForReceived(std::string(kDial) + "\r", 10000));
  ASSERT_TRUE(WaitUntil([&] { return ButtonOf("CCallDlg", "m_btnDisconnect")->isEnabled(); }));
  QTest::qWait(300);  // the call answered

  modemsim::Reply held = modemsim::Reply::Ok({"+CPIN: READY"});
  held.delayMs = 2200;
  sim->SetAnswer("AT+CPIN?", held);
  // The user reads the window's box and answers it.
  std::vector<std::string> boxes;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxes.push_back(box->text().toStdString());
      box->done(QMessageBox::Ok);
    }
  });
  answer.start(100);
  number->setText(QStringLiteral("0699999999"));
  ButtonOf("CCallDlg", "m_btnDoCall")->click();
  ASSERT_TRUE(WaitUntil([&] { return calls->Report() == "Error SIM" && !boxes.empty(); }, 10000));
  answer.stop();
  EXPECT_NE(boxes.front().find("AT+CPIN?"), std::string::npos) << boxes.front();
  ASSERT_TRUE(ButtonOf("CCallDlg", "m_btnDisconnect")->isEnabled());
  ASSERT_EQ(sim->State().calls.size(), 1u);

  EndProgramWith(*dlg);
  XClient x;
  ASSERT_TRUE(x.Ok());
  x.CloseRequest(static_cast<xcb_window_t>(dlg->winId()));
  QTimer bound;  // a close that is lost must not hang the test
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  bound.start(25000);
  EXPECT_EQ(qApp->exec(), 0) << "the program did not end after the close";
  EXPECT_TRUE(dlg->IsClosing());
  const std::vector<std::string> sent = sim->Commands();
  EXPECT_EQ(Count(sent, "ATD0699999999;"), 0);
  EXPECT_EQ(Count(sent, "ATH"), 1);
  EXPECT_TRUE(WaitUntil([&] { return sim->State().calls.empty(); }));
}

// With the terminal shown, a feature button first watches the port for
// 300 ms (a terminal that receives keeps the other windows shut); the
// user's click on a second button meanwhile is dropped: only the first
// window opens.
TEST_F(HangUpX11, ASecondButtonClickedWhileTheTerminalIsWatchedIsDropped) {
  ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
  ASSERT_NO_FATAL_FAILURE(ShowDialog(&clock));
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  dlg->m_btnAtTerminal->click();
  QTest::qWait(300);
  XClient x;
  ASSERT_TRUE(x.Ok());
  const WidgetSpot sms = SpotOfMainButton(dlg->m_btnSms), phonebook = SpotOfMainButton(dlg->m_btnPhonebook);
  const int droppedBefore = UserInputHold::Dropped();
  std::atomic<bool> clicked{false};
  std::thread user([&] {
    x.Click(sms.window, sms.local, sms.global);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    x.Click(phonebook.window, phonebook.local, phonebook.global);
    clicked = true;
  });
  WaitUntil([&] { return clicked.load(); });
  user.join();
  ASSERT_TRUE(WaitUntil([] { return Shown("CMfcPropSheetLS"); }));
  WaitQuiet(1500);
  EXPECT_FALSE(Shown("CPhonebookDlg"));
  EXPECT_GE(UserInputHold::Dropped() - droppedBefore, 2);
}

// ---- the firmware hand-over --------------------------------------------------

// The file dialog picks the firmware file; the Reflash Module window is
// answered with a port and a speed.
struct ChosenFirmware : ITerminalToolsUi {
  std::string file;
  std::string OpenFile(const std::string&, const std::string&, const std::string&) override { return file; }
  bool ChooseReflash(const ReflashPorts&, const std::string&, std::string& port, std::string& speed) override {
    port = "/dev/ttyUSB3";
    speed = "115200";
    return true;
  }
};

struct RecordingLauncher : IFlashToolLauncher {
  std::atomic<int> starts{0};
  int Start(const std::string&, const std::vector<std::string>&, const std::string&) override {
    ++starts;
    return 0;
  }
};

// A firmware file for the module's 30.00.006 that it does not link to the
// tool by itself: the hand-over shuts it down.
std::string FirmwareFile(const QString& folder) {
  std::string b(300, '\0');
  b[0] = static_cast<char>(196);
  const std::string version = "30.01.006";
  std::copy(version.begin(), version.end(), b.begin() + 2);
  b[68] = 1;  // stream version
  const std::string path = (folder + "/fw.bin").toStdString();
  std::ofstream(path, std::ios::binary) << b;
  return path;
}

struct ClosePoint {
  const char* name;
  int msAfterShutdownAnswer;
};

void PrintTo(const ClosePoint& p, std::ostream* os) { *os << p.name; }

class HandOverCloses : public HangUpX11, public ::testing::WithParamInterface<ClosePoint> {};

// The user closes the main window through the window manager while the
// hand-over waits after the module answered AT#SHDN (100 ms), or while it
// disconnects (a second): the program ends and no flashing tool is started.
TEST_P(HandOverCloses, ACloseDuringTheHandOverStartsNoTool) {
  RecordingTerminalPrompt questions;  // "Do you want to upgrade the module?": yes
  ChosenFirmware ui;
  RecordingLauncher launcher;
  services.terminalPrompt = &questions;
  services.toolsUi = &ui;
  services.flashLauncher = &launcher;
  ASSERT_NO_FATAL_FAILURE(StartModule("cellular", [](modemsim::Scenario& s) {
    s.Answer("AT+CGMR", modemsim::Reply::FromText("30.00.006"));
  }));
  ASSERT_NO_FATAL_FAILURE(ShowDialog(nullptr));
  ui.file = FirmwareFile(tmp.path());
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  dlg->m_btnAtTerminal->click();
  auto* reflash = dlg->m_pCustomDlg->findChild<QAction*>(QStringLiteral("actionReflash"));
  ASSERT_TRUE(reflash);
  EndProgramWith(*dlg);
  XClient x;
  ASSERT_TRUE(x.Ok());
  const xcb_window_t mainWindow = static_cast<xcb_window_t>(dlg->winId());
  std::atomic<bool> requested{false};
  std::thread user([&] {
    if (!sim->WaitForReceived("AT#SHDN\r", 20000)) return;
    // The module answers at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam().msAfterShutdownAnswer));
    x.CloseRequest(mainWindow);
    requested = true;
  });
  QTimer::singleShot(0, reflash, &QAction::trigger);
  QTimer bound;  // a close that is lost must not hang the test
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
  bound.start(25000);
  const int rc = qApp->exec();
  user.join();
  ASSERT_TRUE(requested) << "the module was not shut down";
  EXPECT_EQ(rc, 0) << "the program did not end after the close";
  EXPECT_TRUE(dlg->IsClosing());
  EXPECT_EQ(launcher.starts.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(HandOver, HandOverCloses,
                         ::testing::Values(ClosePoint{"AfterTheShutdownAnswer", 40},
                                           ClosePoint{"AtTheDisconnectStart", 140},
                                           ClosePoint{"DuringTheDisconnect", 600}),
                         [](const ::testing::TestParamInfo<ClosePoint>& i) { return std::string(i.param.name); });

}  // namespace

int main(int argc, char** argv) { return RunX11Tests(argc, argv); }
