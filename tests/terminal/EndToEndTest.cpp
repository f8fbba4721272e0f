// Typed commands go through the real channel and serial device to the
// simulated module, and the module's answers come back into both panes and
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
#include "SimChannel.h"
#include "TerminalFakes.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

struct EndToEnd : ::testing::Test {
  modemsim::ModemSim sim;
  std::shared_ptr<CAtChannel> channel;
  fs::path dir;
  FakeHost host;
  FakePrompt prompt;
  FixedLocalClock localClock;
  std::unique_ptr<CCustomDlg> dlg;
  std::atomic<bool> stop{false};
  std::thread receiver;

  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    channel = OpenSimChannel(sim.SlavePath());
    ASSERT_TRUE(channel->IsOpen());
    dir = fs::temp_directory_path() / ("terminal_e2e_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    host.channel = channel;
    host.connected = true;
    host.dataFolder = dir.string();
  }
  // The window, logging on, and the receive thread handing it every block.
  void Start() {
    dlg = std::make_unique<CCustomDlg>(host, &prompt, nullptr, &localClock);
    dlg->SetLogging(true);
    receiver = std::thread([this] {
      char buf[4096];
      while (!stop) {
        channel->WaitRx(20);
        const int n = channel->Read(buf, sizeof buf, false);
        if (n > 0) dlg->ShowReceivedData(buf, n);
      }
    });
  }
  void TearDown() override {
    stop = true;
    if (receiver.joinable()) receiver.join();
    dlg.reset();
    fs::remove_all(dir);
  }
  void Type(const char* command) {
    dlg->CommandEdit()->setFocus();
    QTest::keyClicks(dlg->CommandEdit(), command);
    QTest::keyClick(dlg->CommandEdit(), Qt::Key_Return);
  }
  // Bounded: until the Text pane (or the Hex pane) ends with text. The
  // panes take their text in turns of their own, so one may be a turn ahead.
  bool WaitText(const QString& end, bool hex = false) {
    CScrollEdit* pane = hex ? dlg->HexPane() : dlg->TextPane();
    const auto deadline = steady_clock::now() + seconds(10);
    while (!pane->toPlainText().endsWith(end) && steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      std::this_thread::sleep_for(milliseconds(2));
    }
    return pane->toPlainText().endsWith(end);
  }
  // The log file's lines without their date prefix, each with its line end.
  std::vector<std::string> LogLines() {
    dlg->SetLogging(false);
    std::ifstream f(dir / "ATCommands_LogFile.log", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    const std::string log = s.str();
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
      const size_t end = log.find('\n', at);
      const std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
      EXPECT_GE(line.size(), 24u) << line;
      lines.push_back(line.substr(std::min<size_t>(24, line.size())));
      at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
  }
};

TEST_F(EndToEnd, TypedCommandReachesModuleAndAnswerIsShownAndLogged) {
  sim.SetAnswer("AT+CGMI", "Zarel");
  host.hexView = true;
  Start();
  Type("at+cgmi");
  ASSERT_TRUE(WaitText("OK\n"));
  ASSERT_TRUE(WaitText("4f 4b 0d 0a \n", true));

  EXPECT_EQ(sim.Received(), "at+cgmi\r");
  EXPECT_EQ(dlg->TextPane()->toPlainText().toStdString(), "at+cgmi\nZarel\n\nOK\n");
  const std::string hex = dlg->HexPane()->toPlainText().toStdString();
  EXPECT_NE(hex.find("*** [at+cgmi]"), std::string::npos) << hex;
  EXPECT_NE(hex.find("0d 0a 5a 61 72 65 6c 0d 0a 0d 0a 4f 4b 0d 0a"), std::string::npos) << hex;
  // The sent line ends CR LF once; the module's echo keeps its own CR.
  EXPECT_EQ(LogLines(), (std::vector<std::string>{">>>:  at+cgmi\r\n", "<<<:  at+cgmi\r\r\n", "<<<:  Zarel\r\n",
                                                  "<<<:  \r\n", "<<<:  OK\r\n"}));
}

// Numeric result codes end with CR alone ("0\r"): each still ends its line
// in the Text pane and the next line gets its time stamp; the log keeps
// CR LF lines, so the CR-ended ones stay in its carry.
TEST_F(EndToEnd, NumericResultCodesEndTheirLines) {
  sim.SetAnswer("AT+CGMI", "Zarel");
  sim.SetAnswer("AT+XYZ", modemsim::Reply::Error());
  sim.SetChunking(3, 2);  // answers split across reads, a CR at a read's end
  host.timeIn = true;
  Start();
  Type("ATV0");
  ASSERT_TRUE(WaitText("ATV0\n14:05:07.123- 0"));
  Type("AT+CGMI");
  ASSERT_TRUE(WaitText("Zarel\n14:05:07.123- 0"));
  Type("AT+XYZ");
  ASSERT_TRUE(WaitText("AT+XYZ\n14:05:07.123- 4"));
  const std::string p = "14:05:07.123- ";
  EXPECT_EQ(dlg->TextPane()->toPlainText().toStdString(),
            p + "ATV0\n" + p + "0\n" + p + "AT+CGMI\n" + p + "Zarel\n" + p + "0\n" + p + "AT+XYZ\n" + p + "4");
}

}  // namespace
