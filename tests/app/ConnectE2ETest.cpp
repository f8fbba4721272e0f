// Connect and Disconnect of the real main dialog (offscreen) against the
// simulated module on a pseudo-terminal: labels, terminal traffic, PIN entry,
// storages given back, the receive loop, and closing while connected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QPushButton>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "AtChannel.h"
#include "CPIN_APNSettingsDlg.h"
#include "CSettingsDlg.h"
#include "ConnectHost.h"
#include "CustomDlg.h"
#include "FakeClock.h"
#include "FakeFtdi.h"
#include "FeatureHost.h"
#include "GlobalLock.h"
#include "MMStatusBar.h"
#include "ModemSim.h"
#include "AppTestSupport.h"
#include "QuillonDlg.h"
#include "Scenarios.h"
#include "ScrollEdit.h"
#include "TransparentControls.h"
#include "Session.h"
#include "TreeCtrlX.h"

namespace {

struct QuietTerminalPrompt : ITerminalPrompt {
  std::vector<std::string> shown;
  void Message(const std::string& t) override { shown.push_back(t); }
  bool AskYesNo(const std::string&) override { return false; }
  std::string AskLogFilePath(const std::string&) override { return {}; }
};

// Runs the event loop until done() holds (bounded: the module and the panes
// are real, so this is real time).
bool Until(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
  return true;
}

constexpr const char* kPin = "8642";

class ConnectE2E : public ::testing::Test {
 protected:
  void SetUp() override { TestApp(); }

  // Starts the module of a named scenario and a main dialog set to its port.
  void Start(const std::string& scenario, bool autoPin = false) {
    modemsim::Scenario s;
    std::string error;
    ASSERT_TRUE(modemsim::LoadNamedScenario(scenario, &s, &error)) << error;
    sim = std::make_unique<modemsim::ModemSim>(std::move(s));
    ASSERT_TRUE(sim->Start(&error)) << error;
    MakeDialog(sim->SlavePath(), autoPin);
  }

  void MakeDialog(const std::string& port, bool autoPin = false) {
    store.exists = true;
    store.values["ComPort"] = port;
    store.values["AutoEnterPIN"] = autoPin ? 1 : 0;
    secrets.Store(kPinSecretName, kPin);
    services = TestServices(store, secrets, prompt, tmp.path());
    services.terminalPrompt = &termPrompt;
    QDir().mkpath(services.dataFolder);
    dlg = std::make_unique<CQuillonDlg>(services);
    dlg->OnInitDialog();
    dlg->m_pDisconnectClock = &clock;
    ASSERT_EQ(dlg->m_strComPort, port);
    ASSERT_EQ(dlg->m_strPin, kPin);
    spy = std::make_unique<QSignalSpy>(dlg.get(), &CQuillonDlg::ConnectionStateChanged);
    dlg->m_pCustomDlg->SetLogging(true);
  }

  void TearDown() override {
    dlg.reset();
    if (sim) sim->Stop();
  }

  QString TextPane() const { return dlg->m_pCustomDlg->TextPane()->toPlainText(); }
  QString HexPane() const { return dlg->m_pCustomDlg->HexPane()->toPlainText(); }
  bool TextPaneHas(const QString& s, int ms = 3000) const {
    return Until([&] { return TextPane().contains(s); }, ms);
  }
  QByteArray LogFile() const {
    QFile f(dlg->m_pCustomDlg->LogFilePath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  int CommandCount(const std::string& cmd) const {
    std::vector<std::string> c = sim->Commands();
    return static_cast<int>(std::count(c.begin(), c.end(), cmd));
  }
  void ExpectAtRest() const {
    const std::pair<CTransparentCStatic*, const char*> labels[] = {
        {dlg->m_staticImeiLabel, "IMEI:"},
        {dlg->m_staticManufacturerLabel, "Manufacturer:"},
        {dlg->m_staticModelLabel, "Model:"},
        {dlg->m_staticFwReleaseLabel, "Fw Release:"}};
    for (auto& [label, text] : labels) {
      EXPECT_FALSE(label->isEnabled()) << text;
      EXPECT_EQ(label->text(), text);
    }
    for (CTransparentCStatic* value : {dlg->m_staticImei, dlg->m_staticManufacturer,
                                       dlg->m_staticModel, dlg->m_staticFwRelease})
      EXPECT_TRUE(value->text().isEmpty());
    EXPECT_TRUE(dlg->m_btnConnect->isEnabled());
    EXPECT_FALSE(dlg->m_btnDisconnect->isEnabled());
    EXPECT_FALSE(dlg->m_bConnected.load());
    EXPECT_FALSE(dlg->ChannelForAnyThread());
  }

  QTemporaryDir tmp;
  FakeSettingsStore store;
  RunOnlySecretStore secrets;
  RecordingPrompt prompt;
  QuietTerminalPrompt termPrompt;
  QuillonServices services;
  FakeClock clock;  // Disconnect's 1000 ms; the loop's leaving is awaited for real
  std::unique_ptr<modemsim::ModemSim> sim;
  std::unique_ptr<CQuillonDlg> dlg;
  std::unique_ptr<QSignalSpy> spy;
};

struct Expected {
  const char* scenario;
  const char* firstLabel;
  const char* first;
  const char* manufacturer;
  const char* model;
  const char* firmware;  // empty: the label stays at rest
  const char* traffic;   // a command the terminal must show
  bool numeric;
  bool echoError;
};

TEST_F(ConnectE2E, EachModuleIsIdentifiedAndItsTrafficShown) {
  const Expected cases[] = {
      {"cellular", "IMEI:", "356938035643809", "Zarel", "HV910", "M0F.223006", "AT+CGSN", false,
       false},
      // Refuses AT#SWPKGV as "<echo>\r4\r": the revision query must follow.
      {"numeric", "IMEI:", "356938035643809", "Zarel", "HV910", "M0F.223006", "AT+CGMR", true,
       false},
      // No echo: the digit and OK rules; the package answer is not parsed.
      {"refuses-ate1", "IMEI:", "356938035643809", "Zarel", "HV910", "", "HV910", false, true},
      {"bluetooth", "BT Address:", "0016A4C0FFEE", "Zarel", "BT900-SA", "9.1.2.3", "AT+BOAD",
       false, false},
      {"wifi", "MAC Address:", "00:25:CA:12:34:56", "Pellwick", "WF200", "2.4.1", "AT+NMAC=?",
       false, false},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.scenario);
    Start(e.scenario);
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
    EXPECT_FALSE(dlg->m_btnConnect->isEnabled());
    EXPECT_TRUE(dlg->m_btnDisconnect->isEnabled());
    EXPECT_TRUE(dlg->ChannelForAnyThread());
    EXPECT_TRUE(prompt.shown.empty());

    EXPECT_TRUE(dlg->m_staticImeiLabel->isEnabled());
    EXPECT_EQ(dlg->m_staticImeiLabel->text(), e.firstLabel);
    EXPECT_EQ(dlg->m_staticImei->text(), e.first);
    EXPECT_EQ(dlg->m_staticManufacturer->text(), e.manufacturer);
    EXPECT_TRUE(dlg->m_staticManufacturerLabel->isEnabled());
    EXPECT_EQ(dlg->m_staticModel->text(), e.model);
    EXPECT_EQ(dlg->m_staticFwRelease->text(), e.firmware);
    EXPECT_EQ(dlg->m_staticFwReleaseLabel->isEnabled(), *e.firmware != 0);
    EXPECT_EQ(dlg->m_strManufacturer, e.manufacturer);
    EXPECT_EQ(dlg->m_bNumericResults, e.numeric ? 1 : 0);
    EXPECT_EQ(dlg->m_bEchoError, e.echoError ? 1 : 0);
    EXPECT_EQ(dlg->m_bBluetoothModule, std::string(e.firstLabel) == "BT Address:" ? 1 : 0);
    EXPECT_EQ(dlg->m_bWifiModule, std::string(e.firstLabel) == "MAC Address:" ? 1 : 0);
    if (std::string(e.firstLabel) == "IMEI:") {
      EXPECT_STREQ(dlg->m_szImei, e.first);
    }
    EXPECT_TRUE(TextPaneHas(e.traffic)) << TextPane().toStdString();
    EXPECT_TRUE(TextPaneHas(e.model));
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(spy->at(0).at(0).toBool(), true);

    dlg->m_btnDisconnect->click();
    ExpectAtRest();
    ASSERT_EQ(spy->count(), 2);
    EXPECT_EQ(spy->at(1).at(0).toBool(), false);
    TearDown();
    prompt.shown.clear();
  }
}

TEST_F(ConnectE2E, CellularIdentityMembersAndManufacturerFlag) {
  Start("cellular");
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  EXPECT_STREQ(dlg->m_szImsi, "222015602345678");
  EXPECT_STREQ(dlg->m_szMccMnc, "22201");
  EXPECT_STREQ(dlg->m_szIccid, "89390100001234567890");
  EXPECT_STREQ(dlg->m_szBandList, "(0-19),(0-17)");
  EXPECT_STREQ(dlg->m_szBand, "5,4");
  EXPECT_STREQ(dlg->m_szFwRelease, "M0F.223006");
  EXPECT_EQ(dlg->m_bTarvexModule, 0);
  dlg->m_btnDisconnect->click();

  sim->SetAnswer("AT+CGMI", " Tarvex ");
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  EXPECT_EQ(dlg->m_strManufacturer, "Tarvex");  // trimmed
  EXPECT_EQ(dlg->m_bTarvexModule, 1);
}

TEST_F(ConnectE2E, SilentModuleGivesTheTimeoutAndLeavesConnectEnabled) {
  Start("silent");
  dlg->m_btnConnect->click();
  ASSERT_EQ(prompt.shown, std::vector<std::string>{"Timeout\nNo Response while expecting \"OK\""});
  EXPECT_TRUE(TextPaneHas(" - - - Timeout - - - "));
  ExpectAtRest();
  EXPECT_EQ(spy->count(), 0);
  EXPECT_EQ(CommandCount("ATE1"), 2);  // the verbose try and the numeric one
}

TEST_F(ConnectE2E, PinIsSentOnceAndNeverShownOrLogged) {
  Start("sim-pin", true);
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  EXPECT_EQ(CommandCount("AT+CPIN=\"8642\""), 1);
  EXPECT_EQ(sim->State().sim, "READY");
  EXPECT_TRUE(prompt.shown.empty());
  ASSERT_TRUE(TextPaneHas("AT+CPIN=****"));  // the echo, masked as a typed one is
  dlg->m_btnDisconnect->click();
  dlg->m_pCustomDlg->SetLogging(false);  // writes what is left of the last line

  QString hex = HexPane();
  hex.remove(QRegularExpression("\\s"));
  EXPECT_FALSE(TextPane().contains(kPin));
  EXPECT_FALSE(hex.contains("38363432", Qt::CaseInsensitive));
  const QByteArray log = LogFile();
  EXPECT_TRUE(log.contains("+CPIN: SIM PIN"));
  EXPECT_FALSE(log.contains(kPin));
  for (const auto* shown : {&prompt.shown, &termPrompt.shown})
    for (const std::string& m : *shown) EXPECT_EQ(m.find(kPin), std::string::npos);
}

// A module that asks for a password: the reply is masked in the panes and
// the log also when the prompt came in pieces over several reads, and when
// an unsolicited line came between the prompt and the reply (both showed
// the password in clear; found by the soak, seeds 101 and 103), and
// whatever ends the prompt's line (a blank before it, an LF alone: the
// reply and its echo showed in clear).
TEST_F(ConnectE2E, PasswordReplyIsMaskedWhateverCameAroundThePrompt) {
  struct Case {
    const char* what;
    bool split;      // the answer in 4-byte pieces, 250 ms apart: one read each
    bool lineAfter;  // a RING between the prompt and the reply
    const char* prompt = "";  // as the module sends it; empty: "\r\nPassword:\r\n"
  };
  const Case cases[] = {{"a line after the prompt", false, true},
                        {"the prompt in pieces", true, false},
                        {"a blank before its line end", false, false, "\r\nPassword: \r\n"},
                        {"an LF alone", true, false, "\r\nPassword:\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    modemsim::Scenario s = modemsim::Scenario::Default();
    s.loginCommand = "AT#LOGIN";
    s.loginPassword = "atlas-77";
    s.loginPrompt = c.prompt;
    s.loginEcho = true;  // the module's echo of the reply is masked too
    sim = std::make_unique<modemsim::ModemSim>(std::move(s));
    ASSERT_TRUE(sim->Start());
    MakeDialog(sim->SlavePath());
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
    if (c.split) sim->SetChunking(4, 250);
    dlg->m_pCustomDlg->CommandEdit()->setPlainText("AT#LOGIN");
    dlg->m_pCustomDlg->OnExecute();
    ASSERT_TRUE(TextPaneHas("Password:", 5000));
    ASSERT_TRUE(sim->WaitSent(5000));
    sim->SetChunking(0, 0);
    // Its line end may come a read after the text shows.
    ASSERT_TRUE(Until([&] { return dlg->m_pRxThread->PasswordPrompt(); }, 3000));
    if (c.lineAfter) {
      sim->InjectLine("RING");
      ASSERT_TRUE(TextPaneHas("RING"));
    }
    dlg->m_pCustomDlg->CommandEdit()->setPlainText("atlas-77");
    dlg->m_pCustomDlg->OnExecute();
    EXPECT_TRUE(sim->WaitForReceived("atlas-77\r", 3000));  // sent as typed
    ASSERT_TRUE(TextPaneHas("OK"));
    dlg->m_pCustomDlg->SetLogging(false);
    QString hex = HexPane();
    hex.remove(QRegularExpression("\\s"));
    EXPECT_FALSE(TextPane().contains("atlas-77"));
    EXPECT_FALSE(hex.contains("61746c61732d3737", Qt::CaseInsensitive));
    const QByteArray log = LogFile();
    EXPECT_TRUE(log.contains(">>>:  ********"));
    EXPECT_FALSE(log.contains("atlas-77"));
    TearDown();
  }
}

TEST_F(ConnectE2E, RejectedPinIsReportedAndNotEnteredAgain) {
  Start("sim-pin-rejected", true);
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());  // the connection opens without the PIN
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_NE(prompt.shown[0].find("rejected the stored PIN"), std::string::npos);
  dlg->m_btnDisconnect->click();
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  EXPECT_EQ(CommandCount("AT+CPIN=\"8642\""), 1);
  EXPECT_EQ(sim->State().pinAttempts, 2);
  EXPECT_EQ(prompt.shown.size(), 1u);
}

TEST_F(ConnectE2E, SettingsWindowShowsThePinEntryOffAfterTheSimRejectedIt) {
  Start("sim-pin-rejected", true);
  dlg->m_featureHost->portRoot = tmp.path();  // no ports to walk
  dlg->m_btnSettings->click();
  CSettingsDlg* s = dlg->m_featureHost->SettingsDlg();
  ASSERT_NE(s, nullptr);
  QCheckBox* box = s->m_pinApnPage->m_checkPin;
  ASSERT_TRUE(box->isChecked());

  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  EXPECT_FALSE(box->isChecked());  // off for the rest of the run, as the message said
  EXPECT_TRUE(box->toolTip().contains("rejected"));
  dlg->m_btnDisconnect->click();
  EXPECT_TRUE(box->isEnabled());
  EXPECT_FALSE(box->isChecked());

  // OK without ticking it: the saved setting stays on for the next start.
  s->m_btnOk->click();
  EXPECT_EQ(dlg->m_bAutoEnterPIN, 1);
  EXPECT_FALSE(dlg->PinAutoEntryInForce());

  // Ticked again (a corrected PIN): the next Connect enters it.
  dlg->m_btnSettings->click();
  EXPECT_FALSE(box->isChecked());
  box->setChecked(true);
  s->m_btnOk->click();
  EXPECT_TRUE(dlg->PinAutoEntryInForce());
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  EXPECT_EQ(CommandCount("AT+CPIN=\"8642\""), 2);
}

TEST_F(ConnectE2E, DisconnectGivesTheSavedStoragesBack) {
  Start("cellular");
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  // Nothing saved yet: Disconnect sends nothing.
  size_t before = sim->Commands().size();
  dlg->m_btnDisconnect->click();
  EXPECT_EQ(sim->Commands().size(), before);

  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  {
    // As the phonebook window does before its first list read.
    RxPauseStretch pause(dlg->m_bRxPause);
    SavedStorages saved;
    ASSERT_EQ(SaveInitialStorages(dlg->Connection().link.get(), saved), 0);
    dlg->m_strSavedPbStorage = saved.phonebook;
    dlg->m_strSavedMsgStorage = saved.messages;
  }
  EXPECT_EQ(dlg->m_strSavedPbStorage, "\"SM\"");
  EXPECT_EQ(dlg->m_strSavedMsgStorage, "\"SM\"");
  sim->ClearReceived();
  dlg->m_btnDisconnect->click();
  EXPECT_EQ(sim->Commands(), (std::vector<std::string>{"AT+CPBS=\"SM\"", "AT+CPMS=\"SM\""}));
  ExpectAtRest();
}

TEST_F(ConnectE2E, ConnectDisconnectConnectAndTheTerminalWorksEachTime) {
  Start("cellular");
  sim->SetAnswer("AT+CSQ", "+CSQ: 17,99");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    dlg->m_btnConnect->click();
    ASSERT_TRUE(dlg->m_bConnected.load());
    EXPECT_EQ(dlg->m_staticImei->text(), "356938035643809");
    const int shown = static_cast<int>(TextPane().count("+CSQ: 17,99"));
    // A command typed in the terminal; its answer comes in through the
    // receive loop.
    dlg->m_pCustomDlg->CommandEdit()->setPlainText("AT+CSQ");
    dlg->m_pCustomDlg->OnExecute();
    EXPECT_TRUE(Until([&] { return TextPane().count("+CSQ: 17,99") > shown; }));
    dlg->m_btnDisconnect->click();
    ExpectAtRest();
    EXPECT_FALSE(dlg->m_pRxThread->LoopRunning());
  }
  EXPECT_EQ(spy->count(), 4);
}

// The module pulled: the program disconnects without the Disconnect
// button's 1000 ms wait, which froze the window for a second after every
// unplug (found by the soak, seed 101): the receive loop has left by
// itself and nothing can be given back. The button still waits.
TEST_F(ConnectE2E, UnplugDisconnectsWithoutFreezingTheWindow) {
  Start("cellular");
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  const uint64_t before = clock.NowMs();
  sim->CloseLine();
  ASSERT_TRUE(Until([&] { return !dlg->m_bConnected.load(); }));
  EXPECT_EQ(clock.NowMs(), before) << "the port-loss Disconnect waited its 1000 ms";
  EXPECT_FALSE(dlg->m_pRxThread->LoopRunning());
  ExpectAtRest();

  ASSERT_TRUE(sim->Replug());
  dlg->m_strComPort = sim->SlavePath();
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  const uint64_t pressed = clock.NowMs();
  dlg->m_btnDisconnect->click();
  EXPECT_GE(clock.NowMs(), pressed + 1000);
}

// After an unplug the terminal's log pane, narrow beside the port, speed and
// lamp panes, says so in a few words that fit; the whole line is its
// tooltip. The next Connect shows the log state again. Also run on an X
// server with a window manager (a desktop's fonts and frames).
TEST_F(ConnectE2E, AnUnplugShowsAShortLogPaneTextAndTheWholeLineInItsTooltip) {
  Start("cellular");
  dlg->show();
  dlg->m_btnAtTerminal->click();
  CCustomDlg* term = dlg->m_pCustomDlg;
  ASSERT_TRUE(QTest::qWaitForWindowExposed(term));
  MMStatusBar* bar = term->StatusBar();
  const QString logState = bar->PaneText(CCustomDlg::kPaneLog);
  const QString logTip = bar->PaneTip(CCustomDlg::kPaneLog);
  ASSERT_TRUE(logState.startsWith("Log file: "));
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());

  const std::string port = sim->SlavePath();
  sim->CloseLine();
  ASSERT_TRUE(Until([&] { return !dlg->m_bConnected.load(); }));
  EXPECT_EQ(bar->PaneText(CCustomDlg::kPaneLog), "Port closed");
  EXPECT_EQ(bar->PaneTip(CCustomDlg::kPaneLog),
            QString::fromStdString("*** The port " + port + " was closed: the device hung up"));
  QLabel* shown = nullptr;
  for (QLabel* l : bar->findChild<QWidget*>("statusPane0")->findChildren<QLabel*>())
    if (l->text() == bar->ShownPaneText(CCustomDlg::kPaneLog)) shown = l;
  ASSERT_TRUE(shown);
  EXPECT_TRUE(Until([&] { return shown->width() >= shown->sizeHint().width(); }, 2000))
      << "\"" << shown->text().toStdString() << "\" is cut: " << shown->width() << " of "
      << shown->sizeHint().width() << " pixels";

  ASSERT_TRUE(sim->Replug());
  dlg->m_strComPort = sim->SlavePath();
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  EXPECT_EQ(bar->PaneText(CCustomDlg::kPaneLog), logState);
  EXPECT_EQ(bar->PaneTip(CCustomDlg::kPaneLog), logTip);
}

// The module's end goes away while connected, as when a USB module is
// pulled: the program says so once, disconnects by itself without waiting
// on the gone port, and connects again once a module is back.
TEST_F(ConnectE2E, UnpluggedModuleIsReportedOnceAndDisconnected) {
  Start("cellular");
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  dlg->m_strSavedPbStorage = "\"SM\"";  // a restore would wait for answers
  dlg->m_strSavedMsgStorage = "\"SM\"";
  const std::string port = sim->SlavePath();
  const std::shared_ptr<CAtChannel> channel = dlg->ChannelForAnyThread();
  ASSERT_TRUE(channel);

  QElapsedTimer took;
  took.start();
  sim->CloseLine();
  // The device notices at once; the window hears of it through the receive
  // loop. A command typed in between is not sent, and says so.
  QElapsedTimer t;
  t.start();
  while (!channel->PortLost(nullptr) && t.elapsed() < 5000) QThread::msleep(5);
  ASSERT_TRUE(channel->PortLost(nullptr));
  dlg->m_pCustomDlg->CommandEdit()->setPlainText("AT+CSQ");
  dlg->m_pCustomDlg->OnExecute();
  EXPECT_TRUE(TextPaneHas("*** command not sent"));

  ASSERT_TRUE(Until([&] { return !dlg->m_bConnected.load(); }));
  EXPECT_LT(took.elapsed(), 3000) << "Disconnect waited on the gone port";
  const QString notice = QString::fromStdString("*** The port " + port + " was closed: ");
  EXPECT_TRUE(TextPaneHas(notice + "the device hung up"));
  EXPECT_TRUE(dlg->m_pCustomDlg->StatusBar()->PaneTip(CCustomDlg::kPaneLog).startsWith(notice));
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].rfind("The port " + port + " was closed: the device hung up", 0), 0u)
      << prompt.shown[0];
  ExpectAtRest();
  EXPECT_FALSE(dlg->m_pRxThread->LoopRunning());
  ASSERT_EQ(spy->count(), 2);
  EXPECT_FALSE(spy->at(1).at(0).toBool());
  // Said once: nothing more comes of the same loss.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
  EXPECT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(TextPane().count(notice), 1);

  // The module is back (on a new port here): Connect works as before.
  modemsim::Scenario s;
  std::string error;
  ASSERT_TRUE(modemsim::LoadNamedScenario("cellular", &s, &error)) << error;
  sim->Stop();
  sim = std::make_unique<modemsim::ModemSim>(std::move(s));
  ASSERT_TRUE(sim->Start(&error)) << error;
  dlg->m_strComPort = sim->SlavePath();
  dlg->m_btnConnect->click();
  EXPECT_TRUE(dlg->m_bConnected.load());
  EXPECT_EQ(dlg->m_staticImei->text(), "356938035643809");
}

TEST_F(ConnectE2E, PortThatCannotBeOpenedIsNamedWithTheReason) {
  Start("cellular");
  CChnlConfig held;
  held.ChnlType = kChnlSerial;
  held.ChnlPort = sim->SlavePath();
  CAtChannel otherProgram(held);
  ASSERT_TRUE(otherProgram.IsOpen());
  const std::string missing = "/dev/does-not-exist-4711";
  const std::pair<std::string, std::string> cases[] = {
      {sim->SlavePath(), "Device or resource busy: another program has the port open"},
      {missing, "No such file or directory"},
  };
  for (const auto& [port, reason] : cases) {
    SCOPED_TRACE(port);
    prompt.shown.clear();
    dlg->m_strComPort = port;
    dlg->m_btnConnect->click();
    EXPECT_FALSE(dlg->m_bConnected.load());
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0], "RS232  - Cannot open Communication Port " + port + " - " + reason);
    EXPECT_TRUE(dlg->m_btnConnect->isEnabled());
  }
}

TEST_F(ConnectE2E, SecondConnectOnAnOpenConnectionChangesNothing) {
  Start("cellular");
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  size_t before = sim->Commands().size();
  dlg->OnConnect();  // as the terminal's relay would
  EXPECT_EQ(sim->Commands().size(), before);
  EXPECT_EQ(spy->count(), 1);
  EXPECT_TRUE(dlg->m_bConnected.load());
}

TEST_F(ConnectE2E, ClosingWhileConnectedSendsNothing) {
  Start("cellular");
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  sim->ClearReceived();
  dlg->close();
  dlg.reset();  // the channel goes with the window
  EXPECT_FALSE(sim->WaitForReceived("AT", 300));
  EXPECT_TRUE(sim->Received().empty());
}

// A loop of the terminal's tree ends at Disconnect and when the program
// closes: the run state is clear for every window, and nothing of the loop
// reaches the module afterwards.
TEST_F(ConnectE2E, ARunningLoopEndsAtDisconnectAndAtClose) {
  Start("cellular");
  {
    QFile f(services.dataFolder + "ATCommands_Custom0.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Loop [20ms]\r\n\t;AT+CSQ\r\n");
  }
  CCustomDlg* term = dlg->m_pCustomDlg;
  term->LoadCommandTree();
  CTreeCtrlX* tree = term->CommandTree();
  ISession& session = dlg->Session();
  auto startLoop = [&] {
    tree->setCurrentItem(tree->topLevelItem(0));
    ASSERT_EQ(tree->currentItem()->text(0), "Loop [20ms]");
    term->StartLooping(1);
    ASSERT_TRUE(session.RunActive());
    const int before = CommandCount("AT+CSQ");
    ASSERT_TRUE(Until([&] { return CommandCount("AT+CSQ") >= before + 3; }));
  };

  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  startLoop();
  dlg->m_btnDisconnect->click();
  EXPECT_FALSE(session.RunActive());
  EXPECT_FALSE(tree->m_bLooping);
  EXPECT_FALSE(tree->m_bSequencing);

  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  EXPECT_FALSE(session.RunActive());  // nothing came back with the connection
  startLoop();
  dlg->close();
  EXPECT_FALSE(session.RunActive());
  sim->ClearReceived();
  // The event loop goes on (a step would be due every 120 ms); nothing goes out.
  EXPECT_FALSE(Until([&] { return !sim->Received().empty(); }, 400));
}

// The bridge entry lists the devices in the terminal and takes device
// m_nFtdiDevice, counted from 1 as the port page numbers them (-1: the last).
TEST_F(ConnectE2E, BridgeEntryTakesTheNumberedFtdiDevice) {
  FakeFtdi ftdi;
  ftdi.devices = {"SPI A", "SPI B", "SPI C"};
  ftdi.failStatus["OpenEx"] = kFtDeviceNotFound;  // ends Connect right after the choice
  SetFtdiApiOverride(&ftdi);
  struct Restore {
    ~Restore() { SetFtdiApiOverride(nullptr); }
  } restore;
  struct Case {
    int device;
    const char* description;  // empty: not listed
  } cases[] = {{2, "SPI B"}, {1, "SPI A"}, {-1, "SPI C"}, {4, ""}, {0, ""}};
  MakeDialog("FTDI(SPI)");
  EXPECT_EQ(dlg->m_nFtdiDevice, 2);  // the main dialog's start value
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    prompt.shown.clear();
    dlg->m_strFtdiDescription = "earlier";
    dlg->m_nFtdiDevice = c.device;
    dlg->m_btnConnect->click();
    ASSERT_EQ(prompt.shown.size(), 1u);
    if (*c.description) {
      EXPECT_EQ(dlg->m_strFtdiDescription, c.description);
      EXPECT_EQ(prompt.shown[0].rfind("RS232 ", 0), 0u) << prompt.shown[0];
      EXPECT_TRUE(TextPaneHas("Dev 2:"));
      EXPECT_TRUE(TextPaneHas("  Description=SPI C"));
    } else {
      EXPECT_EQ(prompt.shown[0], "FTDI device " + std::to_string(c.device) +
                                     " is not listed: 3 device(s) found");
      EXPECT_EQ(dlg->m_strFtdiDescription, "earlier");
    }
    ExpectAtRest();
  }
}

}  // namespace
