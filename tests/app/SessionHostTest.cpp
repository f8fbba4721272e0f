// The main dialog's session service over the simulated module: what a
// feature window reads of the module and the settings, and the hand-over's
// Disconnect, which gives no storages back.
#include <gtest/gtest.h>

#include <QToolButton>

#include "AppTestSupport.h"
#include "CustomDlg.h"
#include "FakeClock.h"
#include "MainDlgFixture.h"
#include "ModemSim.h"
#include "QuillonDlg.h"
#include "Session.h"
#include "FlashToolLauncher.h"
#include "ProgDlg.h"
#include "TerminalTools.h"
#include "SmsSend.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The real start, noting whether the connection's port was already closed
// (the channel gone) when the tool started: the tool needs the port.
struct PortCheckingLauncher : IFlashToolLauncher {
  // Whether the channel is gone has to be noted before the real start runs. A check made after
  // OnReflash returned could no longer tell which of the two came first.
  int Start(const std::string& program, const std::vector<std::string>& args,
            const std::string& folder) override {
    channelGoneAtStart = channel.expired();
    return real.Start(program, args, folder);
  }
  // Held weakly, so the test does not itself keep the channel open. An unset weak pointer counts
  // as expired too, so the test must assign a live channel before the tool starts, or
  // channelGoneAtStart would be true for no reason.
  std::weak_ptr<CAtChannel> channel;
  bool channelGoneAtStart = false;
  CProcessFlashToolLauncher real;
};

struct ScriptedToolsUi : ITerminalToolsUi {
  // Gives back whatever file holds at the moment of the call, so a test sets it before each tool
  // action.
  std::string OpenFile(const std::string&, const std::string&, const std::string&) override { return file; }
  bool ChooseReflash(const ReflashPorts&, const std::string&, std::string& port, std::string& speed) override {
    port = "/dev/ttyUSB7";
    speed = "460800";
    return true;
  }
  std::string file;
};

class SessionHost : public MainDlgFixture {
 protected:
  // Puts the module, the settings and the scripted services in place before the dialog is made.
  // FlashToolPath is filled in only when the test has not set its own, so a test that needs
  // another tool must store it before calling Start.
  void Start(const std::string& scenario) {
    ASSERT_NO_FATAL_FAILURE(StartModule(scenario));
    if (!store.values.count("FlashToolPath")) store.values["FlashToolPath"] = std::string("/opt/vorrak/Vorrak");
    services.terminalPrompt = &termPrompt;
    services.toolsUi = &toolsUi;
    services.flashLauncher = &launcher;
    MakeDialog();
    // This can only follow MakeDialog, since the clock is set on the dialog itself.
    dlg->m_pDisconnectClock = &clock;
  }
  // The services hold plain pointers to these members, so a test may change an answer (yes, file,
  // channel) after the dialog has been made and the next call sees it.
  RecordingTerminalPrompt termPrompt;
  ScriptedToolsUi toolsUi;
  PortCheckingLauncher launcher;
  FakeClock clock;
};

TEST_F(SessionHost, IdentityIsWhatConnectFoundAndEmptyWithoutAConnection) {
  struct Case {
    const char* scenario;
    bool swPkgV;
    bool numeric;
  };
  // Both scenarios must give the same identity texts. They differ in the last two flags only:
  // cellular has swPkgVAccepted true and numericResults false, numeric has them the other way
  // round.
  for (const Case c : {Case{"cellular", true, false}, Case{"numeric", false, true}}) {
    SCOPED_TRACE(c.scenario);
    Start(c.scenario);
    // The session belongs to this pass's dialog, so it is fetched anew in each pass.
    ISession& session = dlg->Session();
    EXPECT_TRUE(session.Identity().model.empty());
    EXPECT_FALSE(session.IsConnected());
    EXPECT_FALSE(session.Channel());
    dlg->m_btnConnect->click();
    ASSERT_TRUE(session.IsConnected());
    EXPECT_TRUE(session.Channel());
    const SessionIdentity id = session.Identity();
    EXPECT_EQ(id.model, "HV910");
    EXPECT_EQ(id.firmware, "M0F.223006");
    EXPECT_EQ(id.manufacturer, "Zarel");
    EXPECT_EQ(id.imei, "356938035643809");
    EXPECT_EQ(id.band, "5,4");
    EXPECT_EQ(id.fwRelease, "M0F.223006");
    EXPECT_FALSE(id.tarvexModule);
    EXPECT_EQ(id.swPkgVAccepted, c.swPkgV);
    EXPECT_EQ(id.numericResults, c.numeric);
    dlg->m_btnDisconnect->click();
    EXPECT_TRUE(session.Identity().model.empty());
    // Ends this pass's module and dialog so that the next pass can call Start. The framework calls
    // TearDown once more after the test, so it has to bear being repeated.
    TearDown();
  }
}

TEST_F(SessionHost, SettingsRunStateTerminalAndBoxes) {
  Start("cellular");
  ISession& session = dlg->Session();
  const SessionSettings s = session.Settings();
  EXPECT_EQ(s.comPort, sim->SlavePath());
  EXPECT_EQ(s.flashToolPath, "/opt/vorrak/Vorrak");
  EXPECT_EQ(s.dataFolder, dlg->DataFolderPath().toStdString());
  EXPECT_FALSE(session.RunActive());
  // The run state comes from the terminal window: marking its sequence busy is enough to make
  // RunActive true, without a connection.
  dlg->m_pCustomDlg->SetSequenceBusy(true);
  EXPECT_TRUE(session.RunActive());
  dlg->m_pCustomDlg->SetSequenceBusy(false);
  ASSERT_NE(session.Terminal(), nullptr);
  session.Notify("one");
  session.NotifyTitled("Launch M2M App", "two");
  // The prompt answers no, and AskYesNoTitled has to hand that answer on. The record holds the
  // texts without the titles, with notices and questions in separate lists.
  termPrompt.yes = false;
  EXPECT_FALSE(session.AskYesNoTitled("Launch M2M App", "three?"));
  EXPECT_EQ(termPrompt.shown, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(termPrompt.asked, (std::vector<std::string>{"three?"}));
}

// The refusal of a character the module cannot take names it in the box as
// itself, not as its UTF-8 bytes read as Latin-1 ("â\x82¬" for "€").
TEST_F(SessionHost, ARefusedCharacterShowsAsItselfInTheBox) {
  ASSERT_NO_FATAL_FAILURE(StartModule("cellular"));
  MakeDialog();  // no recording prompt: the real boxes
  ISession& session = dlg->Session();
  const struct {
    std::u16string text;
    const char* shown;  // UTF-8
  } cases[] = {
      {u"Price: 5\u20AC", "The character \"\u20AC\" (U+20AC) cannot be sent"},
      {u"\u4F60\u597D", "The character \"\u4F60\" (U+4F60) cannot be sent"},
      {u"Hi \U0001F600", "The character \"\U0001F600\" (U+1F600) cannot be sent"},
  };
  // The first text has good characters before the refused one. The second has two refused
  // characters, of which the first is named. U+1F600 takes two UTF-16 units (D83D DE00) and must
  // still be named as one character.
  for (const auto& c : cases) {
    QString boxText;
    QTimer poll;
    // NotifyUtf8 returns only after its box is closed, so the box is read and closed from a timer
    // that runs in the box's own event loop. A tick that finds no box just waits for the next. If
    // none ever opened, boxText would stay empty and the check below would fail.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      boxText = box->text();
      poll.stop();
      box->done(QMessageBox::Ok);
    });
    // Must be started before the call, which blocks until the timer has closed the box.
    poll.start(5);
    session.NotifyUtf8(GsmTextRefusal(c.text, false));
    EXPECT_TRUE(boxText.startsWith(QString::fromUtf8(c.shown))) << boxText.toStdString();
  }
}

TEST_F(SessionHost, HandOverDisconnectSendsNoStorages) {
  Start("cellular");
  ISession& session = dlg->Session();
  dlg->m_btnConnect->click();
  ASSERT_TRUE(session.IsConnected());
  // As the phonebook window records them.
  session.SetStoragesToRestore({"\"SM\"", "\"ME\""});
  EXPECT_EQ(dlg->m_strSavedPbStorage, "\"SM\"");
  EXPECT_EQ(dlg->m_strSavedMsgStorage, "\"ME\"");
  const SavedStorages saved = session.StoragesToRestore();
  EXPECT_EQ(saved.phonebook, "\"SM\"");
  EXPECT_EQ(saved.messages, "\"ME\"");
  // Forgets the commands of Connect, so that the list checked below holds only what the hand-over
  // sends.
  sim->ClearReceived();
  session.DisconnectForHandOver();
  EXPECT_FALSE(session.IsConnected());
  EXPECT_TRUE(dlg->m_btnConnect->isEnabled());
  EXPECT_TRUE(sim->Commands().empty());
  // The ordinary Disconnect gives back what its connection recorded.
  dlg->m_btnConnect->click();
  ASSERT_TRUE(session.IsConnected());
  // A new connection starts with nothing recorded: what the window set before the hand-over is not
  // carried into it.
  EXPECT_FALSE(session.StoragesToRestore().recorded);
  session.SetStoragesToRestore({"\"SM\"", "\"ME\"", true});
  sim->SetAnswer("AT+CPMS=\"ME\"", "OK");
  sim->ClearReceived();
  dlg->m_btnDisconnect->click();
  // The whole list is compared, so the phonebook storage goes back first, then the message
  // storage, and nothing else is sent.
  EXPECT_EQ(sim->Commands(), (std::vector<std::string>{"AT+CPBS=\"SM\"", "AT+CPMS=\"ME\""}));
}

// What a user does with the m2m module: an application goes over and is
// started, a firmware file is handed to the flashing tool (the stand-in,
// named by the FlashToolPath setting), and a transfer in progress ends when
// the connection does.
TEST_F(SessionHost, ApplicationDownloadAndFirmwareHandOverFromTheMainWindow) {
  namespace fs = std::filesystem;
  const fs::path work = tmp.path().toStdString();
  const std::string record = (work / "record.txt").string();
  // The tool runs as a process of its own and finds its record file through the environment, so
  // this must be set before it is started.
  setenv("VORRAK_STANDIN_RECORD", record.c_str(), 1);
  // Set before Start, which then leaves this value alone.
  store.values["FlashToolPath"] = std::string(VORRAK_STANDIN);
  Start("m2m");
  ASSERT_EQ(dlg->m_strFlashToolPath, VORRAK_STANDIN);
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  ASSERT_TRUE(dlg->m_terminalTools);
  EXPECT_EQ(dlg->Session().Identity().model, "DQ604");
  EXPECT_EQ(dlg->Session().Identity().firmware, "30.00.006");

  std::string app;
  // 31 is odd, so each run of 256 steps gives every byte value once, among them zero, CR and LF (i
  // = 33 gives 1023 % 256 = 255). A transfer that changed or dropped one of them would fail the
  // comparison below.
  for (int i = 0; i < 3000; ++i) app += static_cast<char>(i * 31 % 256);
  toolsUi.file = (work / "demo app.bin").string();
  std::ofstream(toolsUi.file, std::ios::binary) << app;
  termPrompt.yes = true;
  dlg->m_terminalTools->OnDravelDwnl();
  // The text after << is evaluated only when the check fails, that is when shown has a first
  // element.
  EXPECT_TRUE(termPrompt.shown.empty()) << termPrompt.shown[0];
  ASSERT_EQ(sim->State().m2mFiles.count("/mod/demo app.bin"), 1u);
  EXPECT_EQ(sim->State().m2mFiles.at("/mod/demo app.bin"), app);
  EXPECT_EQ(sim->State().m2mStart, "4,10");
  EXPECT_FALSE(dlg->m_bRxPause.IsRaised());

  std::string fw(200, '\0');
  // The image is 200 zero bytes but for 196 at offset 0 and the nine version characters at offsets
  // 2 to 10.
  fw[0] = static_cast<char>(196);
  const std::string version = "30.02.006";
  std::copy(version.begin(), version.end(), fw.begin() + 2);
  toolsUi.file = (work / "fw.bin").string();
  std::ofstream(toolsUi.file, std::ios::binary) << fw;
  // Taken while the connection is still up. OnReflash then has to let go of the last owner before
  // it starts the tool.
  launcher.channel = dlg->ChannelForAnyThread();
  dlg->m_terminalTools->OnReflash();
  EXPECT_TRUE(launcher.channelGoneAtStart);
  EXPECT_TRUE(sim->State().off);
  EXPECT_FALSE(dlg->m_bConnected.load());
  EXPECT_TRUE(dlg->m_btnConnect->isEnabled());
  std::string recorded;
  // The tool writes its record while the test goes on, so the file is read again every 10 ms, for
  // 5 seconds at most. The cwd entry is the last one, so finding it means the earlier ones are
  // there.
  for (int i = 0; i < 500 && recorded.find("cwd=") == std::string::npos; ++i) {
    QThread::msleep(10);
    std::ifstream f(record);
    std::stringstream ss;
    ss << f.rdbuf();
    recorded = ss.str();
  }
  // Links in the path are resolved before comparing, because a process reports its working folder
  // in resolved form.
  const std::string folder = fs::canonical(QCoreApplication::applicationDirPath().toStdString()).string();
  EXPECT_EQ(recorded, toolsUi.file + "\n/dev/ttyUSB7\n460800\ncwd=" + folder + "\n");
  unsetenv("VORRAK_STANDIN_RECORD");

  // Switched on again: a transfer under way ends when Disconnect comes.
  sim->UpdateState([](modemsim::SimState& s) { s.off = false; });
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  toolsUi.file = (work / "big.bin").string();
  std::ofstream(toolsUi.file, std::ios::binary) << std::string(200 * 1024, 'x');
  // Fires inside OnTransferData, which handles events while it sends. The 204800 bytes are meant
  // to keep it busy beyond the 150 ms.
  QTimer::singleShot(150, [this] { dlg->m_btnDisconnect->click(); });
  QElapsedTimer t;
  t.start();
  dlg->m_terminalTools->OnTransferData();
  EXPECT_LT(t.elapsed(), 5000);
  // The message gives the file's name without its extension: big.bin is reported as big.
  EXPECT_EQ(termPrompt.shown, std::vector<std::string>{"File name:big, error in download\r\n"});
  EXPECT_FALSE(dlg->m_terminalTools->TransferRunning());
  EXPECT_FALSE(dlg->m_bConnected.load());
}

// As a new user tried it: Transfer Data of a text file, cancelled, then at
// once "Download Dravel binary". The cancelled file had left the module the
// bytes after its last line end, and the first folder command was appended
// to them; the download works at the first try now, for a line cut short
// and for one (LF line ends only) longer than a command line can be.
TEST_F(SessionHost, ApplicationDownloadRightAfterACancelledTransferWorksAtTheFirstTry) {
  namespace fs = std::filesystem;
  const fs::path work = tmp.path().toStdString();
  Start("m2m");
  dlg->m_btnConnect->click();
  ASSERT_TRUE(dlg->m_bConnected.load());
  const std::string appFile = (work / "app.bin").string();
  std::string app;
  for (int i = 0; i < 700; ++i) app += static_cast<char>(i * 7 % 256);
  std::ofstream(appFile, std::ios::binary) << app;

  struct Case {
    const char* name;
    const char* lineEnd;
    int cancelAt;  // the progress bar's position
  };
  for (const Case c : {Case{"CR LF", "\r\n", 1}, Case{"LF only", "\n", 18}}) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (int i = 0; text.size() < 40000; ++i) text += "Bench note " + std::to_string(i) + ": all well" + c.lineEnd;
    toolsUi.file = (work / "notes.txt").string();
    std::ofstream(toolsUi.file, std::ios::binary | std::ios::trunc) << text;
    termPrompt.shown.clear();
    // Without this the second pass could find the application the first one left and pass without
    // a download.
    sim->UpdateState([](modemsim::SimState& st) { st.m2mFiles.clear(); });
    sim->ClearReceived();
    QTimer probe;
    // Looks every millisecond while OnTransferData runs. The progress window may not exist yet,
    // hence the null check, and the timer stops before the click so that Cancel is pressed once.
    QObject::connect(&probe, &QTimer::timeout, [&] {
      CProgDlg* p = dlg->m_terminalTools->ProgressWindow();
      if (p && p->Progress()->value() >= c.cancelAt) {
        probe.stop();
        p->CancelButton()->click();
      }
    });
    probe.start(1);
    dlg->m_terminalTools->OnTransferData();
    ASSERT_EQ(termPrompt.shown, std::vector<std::string>{"download of File name:notes cancelled\r\n"});
    // Fewer bytes than the file has shows that the cancel came in the middle of it.
    EXPECT_LT(sim->Received().size(), text.size());

    termPrompt.shown.clear();
    termPrompt.yes = false;  // run it at start-up only
    toolsUi.file = appFile;
    dlg->m_terminalTools->OnDravelDwnl();
    EXPECT_TRUE(termPrompt.shown.empty()) << termPrompt.shown[0];
    ASSERT_EQ(sim->State().m2mFiles.count("/mod/app.bin"), 1u);
    EXPECT_EQ(sim->State().m2mFiles.at("/mod/app.bin"), app);
    const std::vector<std::string> cmds = sim->Commands();
    ASSERT_FALSE(cmds.empty());
    // The folder command must arrive whole as the first command, not glued to what the cancelled
    // file left behind.
    EXPECT_EQ(cmds[0], "AT#M2MCHDIR=\"/mod\"");
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "AT#M2MCHDIR=\"\\MOD\""), 0);
    EXPECT_EQ(sim->State().m2mRun, "2,/mod/app.bin");
  }
}

TEST_F(SessionHost, RadioStateIsKeptForTheRunAndTheOperatorTableOnlyUntilConnect) {
  Start("cellular");
  ISession& session = dlg->Session();
  RadioState fresh = session.Radio();
  EXPECT_EQ(fresh.accessTechValue, -1);
  EXPECT_EQ(fresh.cregStatValue, 100);
  EXPECT_TRUE(fresh.copnCache.empty());

  RadioState r;
  r.operatorName = "Lumina Mobile";
  r.technology = "4G";
  r.accessTech = "E-UTRAN";
  r.accessTechValue = 7;
  r.cregStat = "1";
  r.cregStatValue = 1;
  r.networkName = "Lumina";
  r.servingCell = std::string(3000, 'x');  // longer than any fixed field held
  r.operatorList = "(2,\"Lumina Mobile\",\"Lumina\",\"22201\",7)";
  r.copnCache = "AT+COPN\r\r\n+COPN: \"22201\",\"Lumina\"\r\n\r\nOK\r\n";
  // The values land in the dialog's own members, which is why they outlive the connections made
  // below.
  session.SetRadio(r);
  EXPECT_EQ(dlg->m_szOperator, "Lumina Mobile");
  EXPECT_EQ(dlg->m_nAccessTech, 7);
  EXPECT_EQ(dlg->m_szServingCell.size(), 3000u);
  RadioState back = session.Radio();
  EXPECT_EQ(back.servingCell, r.servingCell);
  EXPECT_EQ(back.copnCache, r.copnCache);
  EXPECT_EQ(back.cregStatValue, 1);

  dlg->m_btnConnect->click();
  ASSERT_TRUE(session.IsConnected());
  back = session.Radio();
  EXPECT_TRUE(back.copnCache.empty());
  EXPECT_EQ(back.operatorName, "Lumina Mobile");  // the rest stays
  dlg->m_btnDisconnect->click();
  EXPECT_EQ(session.Radio().accessTechValue, 7);
}

TEST_F(SessionHost, MainWindowsAreDisabledAndEnabledTogether) {
  Start("cellular");
  ISession& session = dlg->Session();
  dlg->show();
  dlg->m_pCustomDlg->show();
  // One call covers the main dialog and the terminal window alike.
  session.SetMainWindowsEnabled(false);
  EXPECT_FALSE(dlg->isEnabled());
  EXPECT_FALSE(dlg->m_pCustomDlg->isEnabled());
  session.SetMainWindowsEnabled(true);
  EXPECT_TRUE(dlg->isEnabled());
  EXPECT_TRUE(dlg->m_pCustomDlg->isEnabled());
}

}  // namespace
