// A typed command goes through the real channel and serial device to the
// simulated module, and the module's answer comes back into both panes and
// the log file. The test plays the receive thread on the channel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "CustomDlg.h"
#include "ModemSim.h"
#include "ScrollEdit.h"
#include "TerminalFakes.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

TEST(EndToEnd, TypedCommandReachesModuleAndAnswerIsShownAndLogged) {
  modemsim::ModemSim sim;
  ASSERT_TRUE(sim.Start());
  sim.SetAnswer("AT+CGMI", "Zarel");
  CChnlConfig cfg;
  cfg.ChnlType = kChnlSerial;
  cfg.ChnlPort = sim.SlavePath();
  cfg.ChnlSpeed = "115200";
  cfg.ChnlFormat = "N81";
  cfg.ChnlFlow = "N";
  auto channel = std::make_shared<CAtChannel>(cfg);
  ASSERT_TRUE(channel->IsOpen());

  const fs::path dir = fs::temp_directory_path() / ("terminal_e2e_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  FakeHost host;
  host.channel = channel;
  host.connected = true;
  host.hexView = true;
  host.dataFolder = dir.string();
  FakePrompt prompt;
  auto dlg = std::make_unique<CCustomDlg>(host, &prompt);
  dlg->SetLogging(true);

  // The receive thread: hands every block to the terminal.
  std::atomic<bool> stop{false};
  std::thread receiver([&] {
    char buf[4096];
    while (!stop) {
      channel->WaitRx(20);
      const int n = channel->Read(buf, sizeof buf, false);
      if (n > 0) dlg->ShowReceivedData(buf, n);
    }
  });

  dlg->CommandEdit()->setFocus();
  QTest::keyClicks(dlg->CommandEdit(), "at+cgmi");
  QTest::keyClick(dlg->CommandEdit(), Qt::Key_Return);

  const auto deadline = steady_clock::now() + seconds(10);
  while (!dlg->TextPane()->toPlainText().endsWith("OK\n") && steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(milliseconds(2));
  }
  stop = true;
  receiver.join();

  EXPECT_EQ(sim.Received(), "at+cgmi\r");
  EXPECT_EQ(dlg->TextPane()->toPlainText().toStdString(), "at+cgmi\nZarel\n\nOK\n");
  const std::string hex = dlg->HexPane()->toPlainText().toStdString();
  EXPECT_NE(hex.find("*** [at+cgmi]"), std::string::npos) << hex;
  EXPECT_NE(hex.find("0d 0a 5a 61 72 65 6c 0d 0a 0d 0a 4f 4b 0d 0a"), std::string::npos) << hex;
  dlg->SetLogging(false);
  std::ifstream f(dir / "ATCommands_LogFile.log", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  const std::string log = s.str();
  for (const char* want : {">>>:  at+cgmi\r\r\n", "<<<:  at+cgmi\r\r\n", "<<<:  Zarel\r\n", "<<<:  \r\n", "<<<:  OK\r\n"})
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
  dlg.reset();
  fs::remove_all(dir);
}

}  // namespace
