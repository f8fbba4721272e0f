// The terminal's toolbar tools over the simulated module: the real channel,
// the real terminal window and the tools' windows, offscreen. The session
// is a fake with plain fields; the file dialogs and the flashing tool's
// start are recorded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>

#include "BandQuery.h"
#include "ByteRing.h"
#include "CustomDlg.h"
#include "PlainText.h"
#include "ReflashDlg.h"
#include <QComboBox>
#include "EventLoopWait.h"
#include "FakeClock.h"
#include "FakeSession.h"
#include "FlashToolLauncher.h"
#include "ModemSim.h"
#include "ScrollEdit.h"
#include "SimChannel.h"
#include "TerminalFakes.h"
#include "TerminalTools.h"

namespace fs = std::filesystem;

namespace {

struct FakeToolsUi : ITerminalToolsUi {
  std::string OpenFile(const std::string& title, const std::string& filter, const std::string& folder) override {
    opened.push_back(title + " | " + filter + " | " + folder);
    return file;
  }
  bool ChooseReflash(const ReflashPorts& ports, const std::string& speed, std::string& port,
                     std::string& chosenSpeed) override {
    offeredPorts = ports;
    offeredSpeed = speed;
    if (!choose) return false;
    port = chosenPort;
    chosenSpeed = chosenBaud;
    return true;
  }
  std::string file;
  std::vector<std::string> opened;
  ReflashPorts offeredPorts;
  std::string offeredSpeed;
  bool choose = true;
  std::string chosenPort = "/dev/ttyUSB3", chosenBaud = "921600";
};

// The worker's pauses pass at once; the first (the first chunk is out by
// then) runs a change to the file. The erase's wait for the ring after a cut
// takes real time: passed at once, the next exchange's flush could drop the
// erase.
struct ChangingClock : IClock {
  uint64_t NowMs() override { return SteadyClock::Instance().NowMs(); }
  bool WaitOn(std::condition_variable&, std::unique_lock<std::mutex>&, uint64_t,
              const std::function<bool()>& pred) override {
    if (++pauses == 1 && atFirstPause) atFirstPause();
    return pred();
  }
  void SleepMs(uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::function<void()> atFirstPause;
  std::atomic<int> pauses{0};
};

// The worker's pauses pass at once, so a file is queued faster than the
// module takes it. At pause cancelAt (that many chunks queued) the progress
// window's Cancel is clicked and the worker waits for it: the transfer is
// cut once cancelAt + 1 chunks are queued. From pause holdAt on, once it
// has all before, the module takes nothing more: what the pseudo-terminal
// and the port's own buffer cannot hold stays queued in the channel's ring,
// where the cut drops it. Cancel is clicked once the module has read
// readAtCancel bytes. The erase's wait for the ring (a real sleep) lets
// the module read again. Without a cut to make (an application download) a
// pause lasts until the channel has passed on what was queued, as 30 ms do
// at the line's speed, so that the run sequence's flush finds none of it.
struct CuttingClock : IClock {
  uint64_t NowMs() override { return SteadyClock::Instance().NowMs(); }
  bool WaitOn(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint64_t,
              const std::function<bool()>& pred) override {
    const int n = ++pauses;
    if (n == holdAt) {
      const size_t queued = static_cast<size_t>(n) * kTransferChunk;
      for (int i = 0; i < 5000 && sim->Received().size() < queued; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      sim->HoldInput(true);
      held = true;
    }
    if (cancelAt == 0) channel->WaitTxSent(1000);
    if (n != cancelAt) return pred();
    for (int i = 0; i < 5000 && sim->Received().size() < readAtCancel; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QMetaObject::invokeMethod(
        tools, [t = tools] { if (CProgDlg* p = t->ProgressWindow()) p->CancelButton()->click(); },
        Qt::QueuedConnection);
    return cv.wait_for(lk, std::chrono::seconds(10), pred);
  }
  void SleepMs(uint64_t ms) override {
    Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void Release() {
    sim->HoldInput(false);
    held = false;
  }
  modemsim::ModemSim* sim = nullptr;
  CAtChannel* channel = nullptr;
  std::atomic<bool> held{false};
  CTerminalTools* tools = nullptr;
  std::atomic<int> pauses{0}, cancelAt{0}, holdAt{0};
  std::atomic<size_t> readAtCancel{0};  // what the module has read before the click
};

// The worker's pauses pass at once, and from its first pause on (a chunk is
// queued by then) the module reads nothing: a module slower than the line.
// What the pseudo-terminal cannot hold stays queued in the channel's ring.
// Each look at the time while the module holds counts: at look releaseAt it
// reads again, at look cancelAt the progress window's Cancel is clicked
// (0: never), and each look moves the time on by jumpMs.
struct HoldingClock : IClock {
  uint64_t NowMs() override {
    if (held) {
      const int n = ++looks;
      if (n == releaseAt) Release();
      if (n == cancelAt)
        QMetaObject::invokeMethod(
            tools, [t = tools] { if (CProgDlg* p = t->ProgressWindow()) p->CancelButton()->click(); },
            Qt::QueuedConnection);
      offset += jumpMs;
    }
    return SteadyClock::Instance().NowMs() + offset;
  }
  bool WaitOn(std::condition_variable&, std::unique_lock<std::mutex>&, uint64_t,
              const std::function<bool()>& pred) override {
    if (++pauses == 1) {
      sim->HoldInput(true);
      held = true;
    }
    return pred();
  }
  void SleepMs(uint64_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void Release() {
    sim->HoldInput(false);
    held = false;
  }
  modemsim::ModemSim* sim = nullptr;
  CTerminalTools* tools = nullptr;
  std::atomic<bool> held{false};
  std::atomic<int> pauses{0}, looks{0};
  int releaseAt = 0, cancelAt = 0;
  std::atomic<uint64_t> offset{0};
  uint64_t jumpMs = 0;
};

struct RecordingLauncher : IFlashToolLauncher {
  int Start(const std::string& program, const std::vector<std::string>& args,
            const std::string& folder) override {
    starts.push_back({program, args, folder});
    return result;
  }
  struct Call {
    std::string program;
    std::vector<std::string> args;
    std::string folder;
  };
  std::vector<Call> starts;
  int result = 0;
};

// Runs the event loop until done() holds (bounded; the module is real).
struct TerminalSink : IEchoSink {
  CCustomDlg* dlg = nullptr;
  void ShowReceivedData(std::string_view b) override { dlg->ShowReceivedData(b); }
};

class Tools : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tools_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    ASSERT_TRUE(sim.Start());
    channel = OpenSimChannel(sim.SlavePath());
    ASSERT_TRUE(channel->IsOpen());
    host.dataFolder = (dir / "DATA").string();
    host.channel = channel;
    host.connected = true;
    dlg = std::make_unique<CCustomDlg>(host, &prompt);
    sink.dlg = dlg.get();
    session.channel = channel;
    session.connected = true;
    session.terminal = &sink;
    session.identity.model = "DQ604";
    session.identity.firmware = "30.00.006";
    session.identity.swPkgVAccepted = true;
    session.settings.comPort = sim.SlavePath();
    CTerminalTools::Services s;
    s.ui = &ui;
    s.launcher = &launcher;
    s.ports = [] { return std::vector<std::pair<std::string, std::string>>{{"/dev/ttyUSB3", "USB UART"}}; };
    s.programPath = "/opt/quillon/bin/quillon";
    tools = std::make_unique<CTerminalTools>(*dlg, session, s);
  }
  void TearDown() override {
    tools.reset();
    dlg.reset();
    sim.Stop();
    fs::remove_all(dir);
  }
  std::string MakeFile(const std::string& name, size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 13 + 5) % 256);
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << bytes;
    content = bytes;
    return p.string();
  }
  QString Text() {
    QCoreApplication::processEvents();
    return dlg->TextPane()->toPlainText();
  }
  // The tools again, their worker's pauses on clock.
  void RemakeTools(IClock* clock) {
    CTerminalTools::Services s;
    s.ui = &ui;
    s.launcher = &launcher;
    s.ports = [] { return std::vector<std::pair<std::string, std::string>>{{"/dev/ttyUSB3", "USB UART"}}; };
    s.programPath = "/opt/quillon/bin/quillon";
    s.transferClock = clock;
    tools.reset();
    tools = std::make_unique<CTerminalTools>(*dlg, session, s);
  }
  // Everything written before has reached the module once a command line
  // after it has (the CR first ends a line the bytes before left open).
  bool ModuleCaughtUp() {
    channel->Write("\rAT\r");
    return Until([&] {
      const std::vector<std::string> c = sim.Commands();
      return !c.empty() && c.back() == "AT";
    });
  }
  // A module just started, on a channel of its own; the tools go with the
  // old one.
  void FreshModule() {
    tools.reset();
    sim.Stop();
    ASSERT_TRUE(sim.Start());
    channel = OpenSimChannel(sim.SlavePath());
    ASSERT_TRUE(channel->IsOpen());
    session.channel = channel;
    session.shown.clear();
  }
  // The application `app` (made last by MakeFile) downloaded right after a
  // cut transfer: no message, the file whole on the module, and the first
  // command the module took is the first folder command.
  void ExpectAppDownloadWorksAtTheFirstTry(const std::string& app) {
    session.shown.clear();
    ui.file = app;
    tools->OnDravelDwnl();
    EXPECT_TRUE(session.shown.empty()) << session.shown[0];
    const modemsim::SimState st = sim.State();
    EXPECT_TRUE(st.m2mFiles.count("/mod/app.bin") && st.m2mFiles.at("/mod/app.bin") == content);
    const std::vector<std::string> cmds = sim.Commands();
    EXPECT_EQ(cmds.empty() ? "none" : cmds[0], "AT#M2MCHDIR=\"/mod\"");
    EXPECT_EQ(std::count(cmds.begin(), cmds.end(), "AT#M2MCHDIR=\"\\MOD\""), 0);
  }
  // Clicks the progress window's Cancel once it shows.
  void CancelWhenShown(int afterMs) {
    QTimer::singleShot(afterMs, [this] {
      if (CProgDlg* p = tools->ProgressWindow()) p->CancelButton()->click();
    });
  }

  fs::path dir;
  modemsim::ModemSim sim;
  std::shared_ptr<CAtChannel> channel;
  FakeHost host;
  FakePrompt prompt;
  std::unique_ptr<CCustomDlg> dlg;
  TerminalSink sink;
  FakeSession session;
  FakeToolsUi ui;
  RecordingLauncher launcher;
  std::unique_ptr<CTerminalTools> tools;
  std::string content;
};

TEST_F(Tools, ToolbarButtonsAreLiveAndBandSelectionJoinsThem) {
  for (const char* name : {"actionReflash", "actionTransferData", "actionNetworkAnalyzer", "actionAppDownload",
                           "actionBandSelection"}) {
    QAction* a = dlg->findChild<QAction*>(QLatin1String(name));
    ASSERT_NE(a, nullptr) << name;
    EXPECT_TRUE(a->isEnabled()) << name;
  }
  auto* bar = dlg->findChild<QToolBar*>(QStringLiteral("m_wndToolBar"));
  const QList<QAction*> actions = bar->actions();
  EXPECT_EQ(actions.indexOf(tools->BandAction()),
            actions.indexOf(dlg->findChild<QAction*>(QStringLiteral("actionAppDownload"))) + 1);
  // Every button shows on the bar, none in an overflow menu.
  dlg->show();
  QCoreApplication::processEvents();
  for (QAction* a : actions) {
    if (a->isSeparator()) continue;
    QWidget* w = bar->widgetForAction(a);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible()) << a->text().toStdString();
    EXPECT_TRUE(bar->rect().contains(w->geometry())) << a->text().toStdString();
  }
  // The analyzer's own window is not built yet: the button says so.
  dlg->findChild<QAction*>(QStringLiteral("actionNetworkAnalyzer"))->trigger();
  EXPECT_EQ(session.shown, std::vector<std::string>{tools_text::kAnalyzerMissing});
}

TEST_F(Tools, AnalyzerOpensAfterTheRefusalsAndOnceWhileOpen) {
  int made = 0;
  QPointer<QWidget> window;
  CTerminalTools::Services s;
  s.ui = &ui;
  s.launcher = &launcher;
  s.openAnalyzer = [&](QWidget* owner) -> QWidget* {
    ++made;
    window = new QWidget(owner, Qt::Window);
    return window;
  };
  CTerminalTools withAnalyzer(*dlg, session, s);
  session.connected = false;
  withAnalyzer.OnNetworkAnalyzer();
  EXPECT_EQ(made, 0);
  EXPECT_EQ(session.shown, std::vector<std::string>{tool_text::kNotConnected});
  session.connected = true;
  withAnalyzer.OnNetworkAnalyzer();
  withAnalyzer.OnNetworkAnalyzer();  // the open window is raised, not made again
  EXPECT_EQ(made, 1);
  delete window.data();
  withAnalyzer.OnNetworkAnalyzer();  // closed: a new one each opening
  EXPECT_EQ(made, 2);
  delete window.data();
}

TEST_F(Tools, RefusalsSendNothing) {
  struct Case {
    bool run, connected, tarvex;
    const char* model;
    const char* message;
  };
  const Case cases[] = {
      {true, false, false, "DQ604", tool_text::kBusy},
      {false, false, false, "DQ604", tool_text::kNotConnected},
      {false, true, true, "HV672", tool_text::kTarvex},
      {false, true, false, "HV672-X", tool_text::kHv672},
  };
  for (const Case& c : cases) {
    for (bool band : {true, false}) {
      session.shown.clear();
      session.runActive = c.run;
      session.connected = c.connected;
      session.identity.tarvexModule = c.tarvex;
      session.identity.model = c.model;
      band ? tools->OnBandSelection() : tools->OnNetworkAnalyzer();
      EXPECT_EQ(session.shown, std::vector<std::string>{c.message});
    }
  }
  session.runActive = true;
  for (auto handler : {&CTerminalTools::OnTransferData, &CTerminalTools::OnDravelDwnl, &CTerminalTools::OnReflash}) {
    session.shown.clear();
    (tools.get()->*handler)();
    EXPECT_EQ(session.shown, std::vector<std::string>{tool_text::kBusy});
  }
  EXPECT_TRUE(ui.opened.empty());
  EXPECT_TRUE(sim.Commands().empty());
}

TEST_F(Tools, BandSelectionOpensAfterTheListAndOnlyOkOrTheCloseBoxEndIt) {
  dlg->show();
  tools->OnBandSelection();
  ASSERT_NE(tools->BandSelection(), nullptr);
  QPointer<CBandSelection> w = tools->BandSelection();
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);  // terminal and main window take no input
  EXPECT_EQ(w->windowTitle(), "Band Selection");
  EXPECT_TRUE(session.shown.empty());
  EXPECT_EQ(sim.Commands(), std::vector<std::string>{"AT#BND=?"});
  EXPECT_TRUE(Until([&] { return Text().contains("#BND: (0-19),(0-17)"); }));
  EXPECT_FALSE(session.pause.IsRaised());

  // A second press while it is open asks again and opens nothing more.
  tools->OnBandSelection();
  EXPECT_EQ(tools->BandSelection(), w.data());
  w->CancelButton()->click();
  QTest::keyClick(w, Qt::Key_Escape);
  QCoreApplication::processEvents();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w->isVisible());

  w->close();  // the close box
  EXPECT_TRUE(Until([&] { return w.isNull(); }));  // freed
  EXPECT_EQ(tools->BandSelection(), nullptr);
  tools->OnBandSelection();
  ASSERT_NE(tools->BandSelection(), nullptr);
  QPointer<CBandSelection> again = tools->BandSelection();
  again->OkButton()->click();
  EXPECT_TRUE(Until([&] { return again.isNull(); }));
}

TEST_F(Tools, BandSelectionRefusedByTheModule) {
  sim.SetAnswer("AT#BND=?", "ERROR");
  QElapsedTimer t;
  t.start();
  tools->OnBandSelection();
  EXPECT_LT(t.elapsed(), 1500);  // "ERROR" ends the wait
  EXPECT_EQ(session.shown, std::vector<std::string>{tool_text::kBandUndefined});
  EXPECT_EQ(tools->BandSelection(), nullptr);
}

TEST_F(Tools, TransferDataSendsTheFileByteExactWithProgress) {
  ui.file = MakeFile("notes.txt", 1000);
  bool pausedDuring = false;
  QString nameShown, sizeShown;
  int barMax = 0;
  QTimer probe;
  probe.setInterval(1);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (CProgDlg* p = tools->ProgressWindow()) {
      pausedDuring = pausedDuring || session.pause.IsRaised();
      if (!p->NameText()->text().isEmpty()) nameShown = p->NameText()->text();
      sizeShown = p->SizeText()->text().isEmpty() ? sizeShown : p->SizeText()->text();
      barMax = p->Progress()->maximum();
    }
  });
  probe.start();
  tools->OnTransferData();
  probe.stop();
  EXPECT_TRUE(sim.WaitForReceived(content, 5000));
  EXPECT_EQ(sim.Received(), content);
  EXPECT_TRUE(pausedDuring);
  EXPECT_FALSE(session.pause.IsRaised());
  EXPECT_EQ(nameShown, "File name:notes");
  EXPECT_EQ(sizeShown, "File size:1000");
  EXPECT_EQ(barMax, 4);
  EXPECT_TRUE(session.shown.empty());  // a plain transfer ends without a word
  EXPECT_FALSE(tools->TransferRunning());
  EXPECT_EQ(ui.opened, std::vector<std::string>{"Select file | All Files (*) | "});
  // The next dialog opens in the folder of this file.
  ui.file.clear();
  tools->OnTransferData();
  EXPECT_EQ(ui.opened.back(), "Select file | All Files (*) | " + dir.string());
}

TEST_F(Tools, CancelEndsTheTransferWithItsMessage) {
  ui.file = MakeFile("big.bin", 100 * 1024);  // about 12 s at 30 ms a chunk
  CancelWhenShown(100);
  QElapsedTimer t;
  t.start();
  tools->OnTransferData();
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_EQ(session.shown, std::vector<std::string>{"download of File name:big cancelled\r\n"});
  EXPECT_FALSE(session.pause.IsRaised());
  EXPECT_LT(sim.Received().size(), content.size());
}

TEST_F(Tools, StopFromOutsideEndsTheTransfer) {
  // As Disconnect does while the progress window is up.
  ui.file = MakeFile("big.bin", 100 * 1024);
  QTimer::singleShot(100, [this] { tools->EndTransfer(); });
  tools->OnTransferData();
  EXPECT_EQ(session.shown, std::vector<std::string>{"File name:big, error in download\r\n"});
  EXPECT_FALSE(tools->TransferRunning());
}

// Transfer Data of lines of 99 'Q' and a CR, cut at points through the file
// (mid-line and right after a CR; with the module keeping up, and with the
// end of what was queued, CRs among it, dropped before it went out), each
// followed at once by an application download. The erase left the module's
// command line empty, so the first folder command is taken.
TEST_F(Tools, ApplicationDownloadRightAfterTransferDataCutAnywhereWorksAtTheFirstTry) {
  std::string text;
  while (text.size() < 120000) text += std::string(99, 'Q') + "\r";
  ui.file = (dir / "lines.txt").string();
  std::ofstream(ui.file, std::ios::binary) << text;
  const std::string lines = ui.file;
  const std::string app = MakeFile("app.bin", 5125);
  CuttingClock clock;
  clock.sim = &sim;
  clock.channel = channel.get();
  RemakeTools(&clock);
  clock.tools = tools.get();
  struct Case {
    int chunks;  // queued when the cut comes
    int holdAt;  // chunks the module takes before it falls behind; 0: it keeps up
  };
  std::vector<Case> cases;
  // 25 chunks are 6,400 bytes: 100 whole lines.
  for (int chunks : {2, 3, 4, 5, 8, 13, 25, 39, 50, 77, 100, 150, 199, 250, 375, 468})
    cases.push_back({chunks, 0});
  for (Case c : {Case{300, 1}, Case{325, 7}, Case{350, 13}, Case{375, 30}, Case{400, 51}, Case{425, 77},
                 Case{450, 100}, Case{468, 150}})
    cases.push_back(c);
  for (const Case& c : cases) {
    SCOPED_TRACE("cut after " + std::to_string(c.chunks * kTransferChunk) + " bytes, module behind after " +
                 std::to_string(c.holdAt * kTransferChunk));
    session.shown.clear();
    sim.UpdateState([](modemsim::SimState& st) { st.m2mFiles.clear(); });
    clock.pauses = 0;
    clock.holdAt = c.holdAt;
    clock.cancelAt = c.chunks - 1;
    ui.file = lines;
    QElapsedTimer t;
    t.start();
    tools->OnTransferData();
    EXPECT_LT(t.elapsed(), 5000);
    clock.Release();
    clock.holdAt = 0;
    clock.cancelAt = 0;
    EXPECT_EQ(session.shown, std::vector<std::string>{"download of File name:lines cancelled\r\n"});

    sim.ClearReceived();
    ExpectAppDownloadWorksAtTheFirstTry(app);
  }
}

// Transfer Data of 99 'Q', a CR and 200 'Q': the Cancel lands once all
// 300 bytes are queued (seen right after the last chunk, in the pass that
// finds the end, or after the last pause), and an application download
// follows at once. The cut erased the 200 bytes the module holds after the
// CR (less what the flush dropped), so the first folder command is taken.
TEST_F(Tools, ApplicationDownloadRightAfterTransferDataCancelledOnceAllOfItWasQueuedWorksAtTheFirstTry) {
  const std::string text = std::string(99, 'Q') + "\r" + std::string(200, 'Q');
  const std::string q300 = (dir / "q300").string();
  std::ofstream(q300, std::ios::binary) << text;
  const std::string app = MakeFile("app.bin", 1000);
  CuttingClock clock;
  clock.sim = &sim;
  clock.channel = channel.get();
  RemakeTools(&clock);
  clock.tools = tools.get();
  // Pauses: after 256 bytes, after the last 44, after the pass that finds
  // the end. In the first, the last 44 are queued just after the click.
  for (const int cancelAt : {1, 2, 3}) {
    SCOPED_TRACE("Cancel in pause " + std::to_string(cancelAt));
    session.shown.clear();
    sim.UpdateState([](modemsim::SimState& st) { st.m2mFiles.clear(); });
    sim.ClearReceived();
    clock.pauses = 0;
    clock.cancelAt = cancelAt;
    clock.readAtCancel = cancelAt == 1 ? 256 : 300;
    ui.file = q300;
    tools->OnTransferData();
    clock.cancelAt = 0;
    clock.readAtCancel = 0;
    EXPECT_EQ(session.shown, std::vector<std::string>{"download of File name:q300 cancelled\r\n"});

    ExpectAppDownloadWorksAtTheFirstTry(app);
    // Before the folder command the module read what the flush left of the
    // file (all of it once read before the click) and a backspace for each
    // byte of it after the CR.
    const std::string got = sim.Received();
    const size_t command = got.find("AT#M2MCHDIR");
    ASSERT_NE(command, std::string::npos);
    const size_t kept = std::min(got.find('\b'), command);
    ASSERT_GE(kept, cancelAt == 1 ? 256u : 300u);
    EXPECT_EQ(got.substr(0, kept), text.substr(0, kept));
    EXPECT_EQ(got.substr(kept, command - kept), std::string(kept - 100, '\b'));
  }
}

TEST_F(Tools, ApplicationDownloadArrivesByteExactAndStarts) {
  ui.file = MakeFile("app.bin", 1000);
  session.answers = {true};  // launch it
  tools->OnDravelDwnl();
  const modemsim::SimState st = sim.State();
  ASSERT_EQ(st.m2mFiles.count("/mod/app.bin"), 1u) << session.shown.size();
  EXPECT_EQ(st.m2mFiles.at("/mod/app.bin"), content);
  EXPECT_EQ(session.asked, std::vector<std::string>{"Launch M2M App: Do you want to launch the application on target?"});
  EXPECT_EQ(st.m2mRun, "2,/mod/app.bin");
  EXPECT_EQ(st.m2mStart, "4,10");
  EXPECT_EQ(st.m2mDir, "");
  EXPECT_TRUE(session.shown.empty()) << session.shown[0];
  const std::vector<std::string> cmds = sim.Commands();
  const std::vector<std::string> expected = {"AT#M2MCHDIR=\"/mod\"", "AT#M2MWRITE=\"app.bin\",1000,1",
                                             "AT#M2MCHDIR=\"/mod\"", "AT#M2MRUN=2,\"app.bin\"",
                                             "AT#M2MCHDIR=..", "AT+M2M=4,10"};
  EXPECT_EQ(cmds, expected);
  EXPECT_EQ(tools->ProgressName(), "File name:app.bin");
  EXPECT_FALSE(session.pause.IsRaised());
  EXPECT_EQ(ui.opened, std::vector<std::string>{"Select file | Binary (*.bin) (*) | "});
}

// 200,000 bytes: far more than the pseudo-terminal holds, so most of the
// file waits in the ring when the module stops reading. The end is reported
// only once the ring is empty, so the flush of what follows (the run
// sequence after an application) drops none of it.
TEST_F(Tools, ATransferToAModuleSlowerThanTheLineEndsOnlyOnceTheFileLeftTheRing) {
  std::string lines;
  while (lines.size() < 200000) lines += std::string(99, 'Q') + "\r";
  for (const bool app : {false, true}) {
    SCOPED_TRACE(app ? "application" : "Transfer Data");
    FreshModule();
    HoldingClock clock;
    clock.sim = &sim;
    RemakeTools(&clock);
    clock.tools = tools.get();
    clock.releaseAt = 15;  // about 300 ms into the wait for the ring
    session.answers = {false};
    // At the latest the module reads again when the launch question comes
    // (the download reported done): the run sequence follows at once.
    session.onAsk = [&clock] { clock.Release(); };
    QElapsedTimer t;
    t.start();
    if (app) {
      ui.file = MakeFile("app.bin", 200000);
      tools->OnDravelDwnl();
    } else {
      ui.file = (dir / "lines.txt").string();
      std::ofstream(ui.file, std::ios::binary) << lines;
      tools->OnTransferData();
      EXPECT_EQ(channel->TxFree(), static_cast<int>(ByteRing::kCapacity));  // nothing left to flush
    }
    clock.Release();
    session.onAsk = nullptr;
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_GE(clock.looks.load(), 15);  // the end of it was still queued
    EXPECT_TRUE(session.shown.empty()) << session.shown[0];
    if (!app) {
      EXPECT_TRUE(Until([&] { return sim.Received().size() >= lines.size(); }));
      EXPECT_TRUE(sim.Received() == lines) << sim.Received().size();
      continue;
    }
    const modemsim::SimState st = sim.State();
    ASSERT_EQ(st.m2mFiles.count("/mod/app.bin"), 1u);
    EXPECT_TRUE(st.m2mFiles.at("/mod/app.bin") == content) << st.m2mFiles.at("/mod/app.bin").size();
    EXPECT_EQ(st.m2mRun, "2,/mod/app.bin");
    const std::vector<std::string> cmds = sim.Commands();
    const std::vector<std::string> expected = {"AT#M2MCHDIR=\"/mod\"", "AT#M2MWRITE=\"app.bin\",200000,1",
                                               "AT#M2MCHDIR=\"/mod\"", "AT#M2MRUN=2,\"app.bin\"",
                                               "AT#M2MCHDIR=.."};
    EXPECT_EQ(cmds, expected);
  }
}

TEST_F(Tools, ApplicationDownloadToAModuleThatTakesNothingEndsInAnErrorOrAtCancelWithoutTheRunSequence) {
  struct Case {
    const char* name;
    int cancelAt;     // 0: the wait runs to its bound
    uint64_t jumpMs;  // the time a look at the clock moves on
    std::string shown;
  };
  const Case cases[] = {
      {"never taken", 0, 1000,
       "File name:app.bin, error in download\r\nThe module did not take the end of the file in the time the port's "
       "speed allows; what was still waiting to go out was dropped."},
      {"cancelled in the wait", 5, 0, "download of File name:app.bin cancelled\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshModule();  // the one before still waits in its data mode
    ui.file = MakeFile("app.bin", 200000);
    HoldingClock clock;
    clock.sim = &sim;
    clock.cancelAt = c.cancelAt;
    clock.jumpMs = c.jumpMs;
    RemakeTools(&clock);
    clock.tools = tools.get();
    session.answers = {true};
    QElapsedTimer t;
    t.start();
    tools->OnDravelDwnl();
    EXPECT_LT(t.elapsed(), 3000);  // no hang; Cancel ends the wait at once
    EXPECT_EQ(session.shown, std::vector<std::string>{c.shown});
    EXPECT_TRUE(session.asked.empty());
    EXPECT_FALSE(session.pause.IsRaised());
    // Nothing of the rest goes out once the end is shown.
    EXPECT_EQ(channel->TxFree(), static_cast<int>(ByteRing::kCapacity));
    clock.Release();
    const std::vector<std::string> cmds = sim.Commands();
    EXPECT_EQ(cmds.empty() ? "none" : cmds.back(), "AT#M2MWRITE=\"app.bin\",200000,1");
    EXPECT_EQ(sim.State().m2mFiles.count("/mod/app.bin"), 0u);
  }
}

TEST_F(Tools, ApplicationDownloadWithoutLaunchAndOnAModuleWithoutThePackageQuery) {
  // "\MOD" first, refused; then "/mod". No answers "No": run only.
  session.identity.swPkgVAccepted = false;
  ui.file = MakeFile("app.bin", 300);
  session.answers = {false};
  tools->OnDravelDwnl();
  const modemsim::SimState st = sim.State();
  EXPECT_EQ(st.m2mFiles.at("/mod/app.bin"), content);
  EXPECT_EQ(st.m2mRun, "2,/mod/app.bin");
  EXPECT_EQ(st.m2mStart, "");
  const std::vector<std::string> cmds = sim.Commands();
  ASSERT_GE(cmds.size(), 2u);
  EXPECT_EQ(cmds[0], "AT#M2MCHDIR=\"\\MOD\"");
  EXPECT_EQ(cmds[1], "AT#M2MCHDIR=\"/mod\"");
  EXPECT_EQ(cmds.back(), "AT#M2MCHDIR=..");
}

TEST_F(Tools, ApplicationDownloadRefusals) {
  ui.file = MakeFile("app.bin", 10);
  session.identity.model = "HV910";
  tools->OnDravelDwnl();
  session.identity.model = "DQ604";
  session.identity.firmware = "30.00.005";
  tools->OnDravelDwnl();
  EXPECT_EQ(session.shown, (std::vector<std::string>{"Launch M2M App: M2M App not applicable for this module",
                                                      "Launch M2M App: M2M App not applicable for this release"}));
  EXPECT_TRUE(ui.opened.empty());
  session.shown.clear();

  // A name that cannot go between the command's quotes.
  session.identity.firmware = "30.00.006";
  ui.file = MakeFile("my\"app.bin", 10);
  tools->OnDravelDwnl();
  ASSERT_EQ(session.shown.size(), 1u);
  EXPECT_NE(session.shown[0].find("cannot be sent to the module"), std::string::npos);

  // Neither folder: two commands, then the message; nothing is written.
  session.shown.clear();
  sim.UpdateState([](modemsim::SimState& s) { s.m2mFolders.clear(); });
  ui.file = MakeFile("app.bin", 10);
  tools->OnDravelDwnl();
  EXPECT_EQ(session.shown, std::vector<std::string>{"Error OnDravelDwnl:AT#M2MCHDIR"});
  EXPECT_EQ(sim.Commands().size(), 2u);
  EXPECT_TRUE(sim.State().m2mFiles.empty());
  EXPECT_FALSE(session.pause.IsRaised());
}

TEST_F(Tools, AFileThatChangesDuringTheTransferEndsInAnErrorAndNoMoreThanTheSizeAnnouncedGoesOut) {
  struct Case {
    const char* name;
    bool app, grow;
  };
  const Case cases[] = {{"data grown", false, true},
                        {"data shrunk", false, false},
                        {"application grown", true, true},
                        {"application shrunk", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChangingClock clock;
    RemakeTools(&clock);
    session.shown.clear();
    session.asked.clear();
    sim.UpdateState([](modemsim::SimState& st) { st.m2mFiles.clear(); });
    sim.ClearReceived();
    // Lines with their CR: the module's command line is clean at the end.
    std::string text;
    for (int i = 0; text.size() < 1000; ++i) text += "line " + std::to_string(i) + "\r";
    text.resize(1000);
    text.back() = '\r';
    ui.file = (dir / (c.app ? "app.bin" : "data.txt")).string();
    std::ofstream(ui.file, std::ios::binary | std::ios::trunc) << text;
    clock.atFirstPause = [&] {
      if (c.grow)
        std::ofstream(ui.file, std::ios::binary | std::ios::app) << "AT+CFUN=0\r";
      else
        fs::resize_file(ui.file, 300);
    };
    c.app ? tools->OnDravelDwnl() : tools->OnTransferData();
    EXPECT_GT(clock.pauses.load(), 0);
    EXPECT_EQ(session.shown,
              std::vector<std::string>{std::string("File name:") + (c.app ? "app.bin" : "data") +
                                       ", error in download\r\nThe file changed during the transfer: it no "
                                       "longer has the 1000 bytes it had when the transfer began."});
    EXPECT_TRUE(session.asked.empty());  // no launch question after an application
    if (!c.grow) continue;
    // The module got exactly the bytes announced; what was appended never
    // reached its command interpreter.
    ASSERT_TRUE(ModuleCaughtUp());
    for (const std::string& cmd : sim.Commands()) {
      EXPECT_NE(cmd, "AT+CFUN=0");
      EXPECT_EQ(cmd.find("AT#M2MRUN"), std::string::npos);
    }
    if (c.app) {
      ASSERT_EQ(sim.State().m2mFiles.count("/mod/app.bin"), 1u);
      EXPECT_EQ(sim.State().m2mFiles.at("/mod/app.bin"), text);
    } else {
      EXPECT_EQ(sim.Received(), text + "\rAT\r");
    }
  }
}

// A FIFO that a reader blocked in open() would wait on for ever: past a
// bound it is opened and closed from here, so that a fault fails the test
// instead of hanging it.
class FifoRescue {
 public:
  explicit FifoRescue(std::string path) : m_path(std::move(path)) {
    m_thread = std::thread([this] {
      std::unique_lock<std::mutex> lk(m_mu);
      if (m_cv.wait_for(lk, std::chrono::seconds(3), [this] { return m_done; })) return;
      const int fd = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    });
  }
  ~FifoRescue() {
    {
      std::lock_guard<std::mutex> lk(m_mu);
      m_done = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }

 private:
  std::string m_path;
  std::mutex m_mu;
  std::condition_variable m_cv;
  bool m_done = false;
  std::thread m_thread;
};

TEST_F(Tools, OnlyRegularFilesOfATakenSizeAreReadAndTheOthersAreRefusedAtOnce) {
  const std::string fifo = (dir / "pipe.bin").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string fifoLink = (dir / "pipe-link.bin").string();
  fs::create_symlink(fifo, fifoLink);
  const std::string zero = (dir / "zero.bin").string();
  fs::create_symlink("/dev/zero", zero);
  const std::string huge = (dir / "huge.bin").string();
  std::ofstream(huge, std::ios::binary).put('x');
  fs::resize_file(huge, uint64_t{1} << 31);  // one byte too many; sparse, nothing is written
  const std::string folder = (dir / "folder.bin").string();
  fs::create_directory(folder);
  struct File {
    std::string path, why;
  };
  const File files[] = {
      {fifo, "it is a FIFO, not a regular file."},
      {fifoLink, "it is a FIFO, not a regular file."},
      {zero, "it is a character device, not a regular file."},
      {folder, "it is a folder, not a regular file."},
      {huge, "is too large: 2147483648 bytes, at most 2147483647 are taken."},
  };
  struct Tool {
    const char* name;
    void (CTerminalTools::*handler)();
    std::string before;  // what the message starts with
  };
  const Tool tools_[] = {{"transfer", &CTerminalTools::OnTransferData, ""},
                         {"application", &CTerminalTools::OnDravelDwnl, ""},
                         {"firmware", &CTerminalTools::OnReflash, "error opening file  for header\n"}};
  // A fault would start a transfer of hours: it is cancelled.
  QTimer cancel;
  QObject::connect(&cancel, &QTimer::timeout, [this] {
    if (CProgDlg* p = tools->ProgressWindow()) p->CancelButton()->click();
  });
  cancel.start(2000);
  for (const Tool& t : tools_) {
    for (const File& f : files) {
      SCOPED_TRACE(std::string(t.name) + " " + f.path);
      session.shown.clear();
      ui.file = f.path;
      FifoRescue rescue(fifo);
      QElapsedTimer took;
      took.start();
      (tools.get()->*t.handler)();
      EXPECT_LT(took.elapsed(), 1000);
      ASSERT_EQ(session.shown.size(), 1u);
      EXPECT_EQ(session.shown[0].rfind(t.before + "The file \"" + f.path + "\" ", 0), 0u) << session.shown[0];
      EXPECT_NE(session.shown[0].find(f.why), std::string::npos) << session.shown[0];
      EXPECT_TRUE(sim.Commands().empty());
      EXPECT_TRUE(sim.Received().empty());
      EXPECT_FALSE(session.pause.IsRaised());
    }
  }
}

// A firmware file whose header names version and link mode.
std::string FirmwareFile(const fs::path& dir, const std::string& version, uint16_t linkMode, uint16_t stream = 1) {
  static int made = 0;
  std::string b(300, '\0');
  b[0] = static_cast<char>(196);
  std::copy(version.begin(), version.end(), b.begin() + 2);
  b[68] = static_cast<char>(stream);
  b[78] = static_cast<char>(linkMode);
  const fs::path p = dir / ("fw file " + std::to_string(++made) + ".bin");
  std::ofstream(p, std::ios::binary) << b;
  return p.string();
}

TEST_F(Tools, ReflashShutsTheModuleDownDisconnectsAndStartsTheTool) {
  sim.SetAnswer("AT+CGMR", "30.00.006");
  sim.SetAnswer("AT+CPBS=\"ME\"", "OK");
  session.storages = {"\"ME\"", ""};
  ui.file = FirmwareFile(dir, "30.01.006", 0);
  session.answers = {true};  // upgrade
  tools->OnReflash();
  EXPECT_EQ(session.asked, std::vector<std::string>{"Do you want to upgrade the module?"});
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT+CGMM", "AT+CGMR", "AT+CPBS=\"ME\"", "AT#SHDN"}));
  EXPECT_TRUE(sim.State().off);
  EXPECT_EQ(session.handOverDisconnects, 1);
  ASSERT_EQ(launcher.starts.size(), 1u);
  EXPECT_EQ(launcher.starts[0].program, "/opt/quillon/bin/Vorrak");
  EXPECT_EQ(launcher.starts[0].args, (std::vector<std::string>{ui.file, "/dev/ttyUSB3", "921600"}));
  EXPECT_EQ(launcher.starts[0].folder, "/opt/quillon/bin");
  EXPECT_EQ(ui.offeredSpeed, "115200");
  // The module's pseudo-terminal is no port the discovery lists: it is
  // offered all the same, and chosen.
  EXPECT_EQ(ui.offeredPorts.entries, (std::vector<std::string>{sim.SlavePath(), "/dev/ttyUSB3", "USB"}));
  EXPECT_EQ(ui.offeredPorts.selected, 0);
  EXPECT_TRUE(Until([&] { return Text().contains("Switch on the module to link it to Vorrak"); }));
  EXPECT_TRUE(session.shown.empty());
  EXPECT_FALSE(session.pause.IsRaised());
  EXPECT_EQ(ui.opened, std::vector<std::string>{"Select binary file for reflash the module | All Files (*) | "});
}

// The program is closed while the module is shut down for the hand-over:
// no flashing tool is started after it.
TEST_F(Tools, ReflashClosedDuringTheShutdownStartsNoTool) {
  sim.SetAnswer("AT+CGMR", "30.00.006");
  ui.file = FirmwareFile(dir, "30.01.006", 0);
  session.answers = {true};                        // upgrade
  session.onAsk = [this] { session.closing = true; };  // the close is seen once the shutdown returns
  tools->OnReflash();
  EXPECT_EQ(sim.Commands().back(), "AT#SHDN");
  EXPECT_TRUE(launcher.starts.empty());
  EXPECT_EQ(session.handOverDisconnects, 0);
  EXPECT_TRUE(session.shown.empty());
}

// The user closes the program while the hand-over disconnects (the main
// window's Disconnect takes a second): no flashing tool is started after it.
TEST_F(Tools, ReflashClosedDuringTheDisconnectStartsNoTool) {
  sim.SetAnswer("AT+CGMR", "30.00.006");
  // The module linking by itself first: the other is shut down.
  for (const uint16_t linkMode : {kSelfLinkMode, uint16_t{0}}) {
    SCOPED_TRACE(linkMode);
    ui.file = FirmwareFile(dir, "30.01.006", linkMode);
    session.answers = {true};  // upgrade
    session.closing = false;
    session.onHandOverDisconnect = [this] { session.RequestClose(); };
    tools->OnReflash();
    EXPECT_EQ(session.handOverDisconnects, 1);
    EXPECT_TRUE(session.closing);
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_TRUE(session.shown.empty());
    session.handOverDisconnects = 0;
    session.channel = channel;
    session.connected = true;
  }
}

TEST_F(Tools, ReflashSelfLinkingModuleAndAToolThatDoesNotStart) {
  sim.SetAnswer("AT+CGMR", "30.00.006");
  session.settings.flashToolPath = "/elsewhere/Vorrak";
  ui.file = FirmwareFile(dir, "30.01.006", 8);
  session.answers = {true};
  launcher.result = 2;
  tools->OnReflash();
  EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"AT+CGMM", "AT+CGMR"}));  // no AT#SHDN
  EXPECT_EQ(session.handOverDisconnects, 1);
  ASSERT_EQ(launcher.starts.size(), 1u);
  EXPECT_EQ(launcher.starts[0].program, "/elsewhere/Vorrak");
  EXPECT_TRUE(Until([&] {
    const QString t = Text();
    return t.contains("The module will link by itself to Vorrak") && t.contains("error nbr:2");
  }));
}

TEST_F(Tools, ReflashStopsAtEachRefusal) {
  struct Case {
    const char* name;
    std::string file;
    const char* revision;
    std::deque<bool> answers;
    bool choose;
    std::vector<std::string> shown;
    bool paneNotice;
  };
  const std::string bad = (dir / "short.bin").string();
  std::ofstream(bad, std::ios::binary) << std::string(79, '\x10');
  const Case cases[] = {
      {"short file", bad, "30.00.006", {}, true, {"Bad stream version"}, false},
      {"stream 6", FirmwareFile(dir, "30.00.006", 0, 6), "30.00.006", {}, true, {"Bad stream version"}, false},
      {"no dot", FirmwareFile(dir, "30.00.006", 0), "M0F223006", {}, true, {"Error getting version"}, false},
      {"no second dot", FirmwareFile(dir, "30.00.006", 0), "30.00", {}, true, {"Error getting partial version"}, false},
      {"mismatch", FirmwareFile(dir, "25.20.103", 0), "25.20.003", {}, true, {}, true},
      {"no upgrade", FirmwareFile(dir, "30.00.006", 0), "30.00.006", {false}, true, {}, false},
      {"dialog cancelled", FirmwareFile(dir, "30.00.006", 0), "30.00.006", {true}, false, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QCoreApplication::processEvents();
    dlg->TextPane()->clear();
    session.shown.clear();
    session.answers = c.answers;
    sim.SetAnswer("AT+CGMR", c.revision);
    ui.file = c.file;
    ui.choose = c.choose;
    tools->OnReflash();
    EXPECT_EQ(session.shown, c.shown);
    EXPECT_EQ(Until([&] { return Text().contains("The target FW version is not compatible with the HW used HV910"); },
                    c.paneNotice ? 3000 : 50),
              c.paneNotice);
    EXPECT_TRUE(launcher.starts.empty());
    EXPECT_EQ(session.handOverDisconnects, 0);
    for (const std::string& cmd : sim.Commands()) EXPECT_NE(cmd, "AT#SHDN");
  }
}

TEST_F(Tools, ShutdownRefusedKeepsTheConnection) {
  // (An unanswered one is the same after 3000 ms; the exchange tests show it.)
  sim.SetAnswer("AT+CGMR", "30.00.006");
  sim.SetAnswer("AT#SHDN", "ERROR");
  ui.file = FirmwareFile(dir, "30.00.006", 0);
  session.answers = {true};
  tools->OnReflash();
  EXPECT_EQ(session.shown, std::vector<std::string>{"Error  - shutdown"});
  EXPECT_EQ(session.handOverDisconnects, 0);
  EXPECT_TRUE(launcher.starts.empty());
}

}  // namespace

namespace {

// Each tool lets the terminal's last command get its answer before the
// tool's first exchange takes the channel (the receive loop still free to
// show that answer) and before the first byte goes out: band selection, a
// file's transfer, an application's download, the firmware check and the
// hand-over.
TEST_F(Tools, EachToolLetsTheTerminalsLastCommandEndBeforeItsFirstByte) {
  sim.SetAnswer("AT+CGMR", "30.00.006");
  const std::string firmware = FirmwareFile(dir, "30.01.006", 0);
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const Case cases[] = {
      {"band selection",
       [&] {
         tools->OnBandSelection();
         if (tools->BandSelection()) tools->BandSelection()->close();
       }},
      {"transfer data",
       [&] {
         ui.file = MakeFile("notes.txt", 300);
         tools->OnTransferData();
       }},
      {"application download",
       [&] {
         ui.file = MakeFile("app.bin", 300);
         session.answers = {false};
         tools->OnDravelDwnl();
       }},
      {"firmware check and hand-over",
       [&] {
         ui.file = firmware;
         session.answers = {true};
         tools->OnReflash();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(ModuleCaughtUp());
    sim.ClearReceived();
    session.terminalWaits = 0;
    int receivedAtFirstWait = -1;
    bool pausedAtFirstWait = true;
    session.onTerminalWait = [&] {
      if (receivedAtFirstWait >= 0) return;
      receivedAtFirstWait = static_cast<int>(sim.Received().size());
      pausedAtFirstWait = session.pause.IsRaised();
    };
    c.run();
    EXPECT_GE(session.terminalWaits, 1);
    EXPECT_EQ(receivedAtFirstWait, 0);
    EXPECT_FALSE(pausedAtFirstWait);
    EXPECT_FALSE(sim.Received().empty()) << "the tool sent nothing";
    EXPECT_TRUE(session.shown.empty()) << session.shown[0];
  }
  EXPECT_EQ(session.handOverDisconnects, 1);
}

// The program is closed while Transfer Data waits for the terminal's last
// command: no transfer starts and nothing of the file goes out.
TEST_F(Tools, TransferDataClosedWhileItWaitsForTheTerminalsCommandSendsNothing) {
  ui.file = MakeFile("notes.txt", 300);
  session.onTerminalWait = [&] { session.RequestClose(); };
  tools->OnTransferData();
  EXPECT_EQ(session.terminalWaits, 1);
  EXPECT_FALSE(tools->TransferRunning());
  EXPECT_FALSE(session.pause.IsRaised());
  EXPECT_TRUE(session.shown.empty()) << session.shown[0];
  ASSERT_TRUE(ModuleCaughtUp());
  EXPECT_EQ(sim.Received(), "\rAT\r");
}

TEST(ReflashDlg, SelectionsAndWhatOkTakes) {
  QWidget owner;
  struct Case {
    const char* speed;
    QString shown;
  };
  for (const Case& c : {Case{"115200", "115200"}, Case{"57600", "57600"}, Case{"9600", ""}}) {
    CReflashDlg dlg(&owner, {"/dev/ttyS0", "/dev/ttyUSB0", "USB"}, 1, c.speed);
    EXPECT_EQ(dlg.windowTitle(), "Reflash Module");
    EXPECT_EQ(dlg.PortBox()->currentText(), "/dev/ttyUSB0");
    EXPECT_EQ(dlg.SpeedBox()->currentText(), c.shown) << c.speed;
    EXPECT_EQ(dlg.SpeedBox()->count(), 7);
    EXPECT_TRUE(dlg.PortBox()->isEditable());
    EXPECT_TRUE(dlg.SpeedBox()->isEditable());
  }
  CReflashDlg dlg(&owner, {"/dev/ttyUSB0"}, 0, "9600");
  std::vector<std::string> refused;
  dlg.notify = [&](const std::string& m) { refused.push_back(m); };
  dlg.show();
  // No speed selected: OK refuses and the window stays.
  dlg.OkButton()->click();
  EXPECT_EQ(refused, std::vector<std::string>{reflash_text::kBadSpeed});
  EXPECT_TRUE(dlg.isVisible());
  dlg.PortBox()->setEditText("/dev/tty USB0");
  dlg.SpeedBox()->setEditText("230400");
  dlg.OkButton()->click();
  EXPECT_EQ(refused.back(), reflash_text::kBadPort);
  // A typed port and speed are taken as shown.
  dlg.PortBox()->setEditText(" /dev/ttyACM7 ");
  dlg.OkButton()->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.Port(), "/dev/ttyACM7");
  EXPECT_EQ(dlg.Speed(), "230400");
}

TEST(ProgDlg, OnlyTheWorkersEndClosesItAndLongNamesAreShortened) {
  QWidget owner;
  CProgDlg dlg(&owner, 401);
  int cancels = 0;
  QObject::connect(&dlg, &CProgDlg::CancelTransfer, [&] { ++cancels; });
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_Escape);
  dlg.close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dlg.isVisible());
  dlg.CancelButton()->click();
  dlg.CancelButton()->click();
  EXPECT_EQ(cancels, 2);  // the transfer ignores the second
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(dlg.Progress()->maximum(), 401);
  dlg.SetPosition(399);
  EXPECT_EQ(dlg.Progress()->value(), 399);
  const QString longName = "File name:" + QString(200, 'x') + ".bin";
  dlg.SetTexts(longName, "File size:102400");
  EXPECT_NE(dlg.NameText()->text(), longName);
  EXPECT_LE(dlg.NameText()->fontMetrics().horizontalAdvance(dlg.NameText()->text()), dlg.NameText()->width());
  EXPECT_EQ(dlg.NameText()->toolTip(), PlainToolTip(longName));
  EXPECT_LT(dlg.NameText()->geometry().right(), dlg.CancelButton()->geometry().left());
  EXPECT_LT(dlg.SizeText()->geometry().bottom(), dlg.Progress()->geometry().top());
  dlg.done(1);
  EXPECT_FALSE(dlg.isVisible());
}

}  // namespace

