// The display's hand-off and log file, the log-file name chooser, and the
// line lamps over a test channel.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FakeClock.h"
#include "LineLamps.h"
#include "LogFile.h"
#include "CustomDlg.h"
#include "ReceivedDisplay.h"
#include "ReporterClient.h"
#include "TestDevice.h"

namespace fs = std::filesystem;

namespace {

const LocalTime kT{2023, 2, 9, 14, 5, 7, 123};

class FixedLocalClock : public ILocalClock {
 public:
  LocalTime Now() override { return kT; }
};

class RecordingSink : public IPaneSink {
 public:
  void Post(std::vector<PanePiece>&& pieces) override {
    for (auto& p : pieces) this->pieces.push_back(std::move(p));
  }
  void PostLogError(const std::string& m) override { errors.push_back(m); }
  std::vector<PanePiece> pieces;
  std::vector<std::string> errors;
};

struct TempDir {
  TempDir() {
    path = fs::temp_directory_path() / ("terminal_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
  fs::path path;
};

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(LogFileName, FirstFreeNameAndExtension) {
  TempDir dir;
  EXPECT_EQ(ChooseLogFileName(dir.path.string()), "ATCommands_LogFile.log");
  std::ofstream(dir.File("ATCommands_LogFile.log")) << "x";
  std::ofstream(dir.File("ATCommands_LogFile1.log")) << "x";
  EXPECT_EQ(ChooseLogFileName(dir.path.string()), "ATCommands_LogFile2.log");
  EXPECT_EQ(WithLogExtension("/tmp/run"), "/tmp/run.log");
  EXPECT_EQ(WithLogExtension("/tmp/run.log"), "/tmp/run.log");
  // A link takes its name, one that points nowhere too.
  fs::create_symlink(dir.path / "nowhere", dir.File("ATCommands_LogFile2.log"));
  EXPECT_EQ(ChooseLogFileName(dir.path.string()), "ATCommands_LogFile3.log");
}

// The log is written only into a regular file of the user's own, never
// through a link planted where it is to be, never into a pipe or a device.
TEST(LogFileOpen, OnlyARegularFileOfTheUsersOwn) {
  TempDir dir;
  const std::string kept = dir.File("kept.txt");
  std::ofstream(kept) << "keep";
  const std::string target = dir.File("target.txt");  // what a dangling link points to
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading and writing, an open of the pipe never waits: a
  // program that took it for a log would go on and write into it.
  const int fifoFd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifoFd, 0);
  fs::create_symlink(target, dir.File("dangling.log"));
  fs::create_symlink(kept, dir.File("linked.log"));
  fs::create_directories(dir.path / "folder.log");
  const std::string others = dir.File("others.log");
  std::ofstream(others) << "theirs";
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(others.c_str(), 65534, 65534), 0);
  }

  struct Case {
    std::string path;
    const char* why;
  };
  std::vector<Case> cases = {{dir.File("dangling.log"), "not a regular file"},
                             {dir.File("linked.log"), "not a regular file"},
                             {fifo, "not a regular file"},
                             {dir.File("folder.log"), "not a regular file"}};
  if (root) cases.push_back({others, "belongs to another user"});  // only root can make one
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(OpenLogFile(c.path, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(AppendLogLines(c.path, {"<<<:  +CIMI: 222015602345678"}, kT, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(ReadAll(kept), "keep");
  EXPECT_EQ(ReadAll(others), "theirs");
  char byte;
  EXPECT_EQ(::read(fifoFd, &byte, 1), -1);  // nothing went into the pipe
  ::close(fifoFd);

  // A new file is the user's alone; a name chosen as free is made only
  // while it still is.
  const std::string fresh = dir.File("fresh.log");
  ASSERT_TRUE(OpenLogFile(fresh, nullptr, true));
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  std::string error;
  EXPECT_FALSE(OpenLogFile(fresh, &error, true));
  EXPECT_TRUE(OpenLogFile(fresh, &error));  // appended to when not new
  EXPECT_TRUE(AppendLogLines(fresh, {"<<<:  OK"}, kT, &error)) << error;
  EXPECT_EQ(ReadAll(fresh), "09/02/2023 14:05:07.123 <<<:  OK\r\n");
}

TEST(LogFileLine, DatedWithCrLf) {
  EXPECT_EQ(FormatLogLine("<<<:  OK", kT), "09/02/2023 14:05:07.123 <<<:  OK\r\n");
  // A received line keeps a CR that stands before its CR LF (an echo).
  EXPECT_EQ(FormatLogLine("<<<:  AT\r", kT), "09/02/2023 14:05:07.123 <<<:  AT\r\r\n");
  EXPECT_EQ(FormatLogLine(">>>:  a\r\nb\nc", kT), "09/02/2023 14:05:07.123 >>>:  a\r\nb\r\nc\r\n");
}

struct DisplayFixture : ::testing::Test {
  RecordingSink sink;
  FixedLocalClock clock;
  CReceivedDisplay display{sink, clock};
  TempDir dir;
  std::string path = dir.File("log.log");
  void SetUp() override { display.SetLogFilePath(path); }
  void Show(const std::string& s) { display.ShowReceivedData(s.data(), static_cast<int>(s.size())); }
};

TEST_F(DisplayFixture, LogsCompleteLinesAndFlushesTailWhenStopped) {
  Show("ignored while off\r\n");
  display.StartLogging();
  Show("OK\r\n+CSQ: 1");
  display.AppendLogFileLine(">>>:  AT", kT);
  Show("5,99\r\npartial");
  EXPECT_EQ(ReadAll(path), "09/02/2023 14:05:07.123 <<<:  OK\r\n"
                           "09/02/2023 14:05:07.123 >>>:  AT\r\n"
                           "09/02/2023 14:05:07.123 <<<:  +CSQ: 15,99\r\n");
  display.StopLogging();
  EXPECT_TRUE(ReadAll(path).ends_with("\r\n09/02/2023 14:05:07.123 <<<:  partial\r\n"));
  Show("more\r\n");  // logging off: nothing more
  EXPECT_EQ(ReadAll(path).find("more"), std::string::npos);
}

// Switching logging on opens (creates) the file, so that a folder that
// cannot be written is said at once.
TEST_F(DisplayFixture, StartLoggingCreatesTheFileOrSaysWhyNot) {
  display.SetLogFilePath(dir.File("missing/folder/log.log"));
  std::string error;
  EXPECT_FALSE(display.StartLogging(&error));
  EXPECT_FALSE(display.IsLogging());
  EXPECT_NE(error.find("missing/folder/log.log: No such file or directory"), std::string::npos) << error;

  display.SetLogFilePath(path);
  ASSERT_TRUE(display.StartLogging(&error));
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(ReadAll(path), "");
}

TEST_F(DisplayFixture, LogErrorSwitchesLoggingOffWithOneNotice) {
  fs::create_directories(dir.path / "gone");
  display.SetLogFilePath(dir.File("gone/log.log"));
  ASSERT_TRUE(display.StartLogging());
  fs::remove_all(dir.path / "gone");  // taken away while logging
  Show("a\r\nb\r\nc\r\n");
  Show("d\r\n");
  EXPECT_FALSE(display.IsLogging());
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_NE(sink.errors[0].find("gone/log.log"), std::string::npos);
  EXPECT_EQ(sink.pieces.size(), 2u);  // the display goes on
}

// "+CPIN=" without a line end masks no more than the longest command line:
// the stream after it reaches both panes and the log whole.
TEST_F(DisplayFixture, PinMaskLeavesTheStreamAfterTheValue) {
  display.StartLogging();
  display.SetHexView(true);
  Show("data +cpin=");
  const std::string stream(5000, 'x');
  Show(stream);
  Show("\r\n");
  const std::string after = stream.substr(CPinEchoMask::kMaxValue);
  size_t groups = 0;  // "%02x " groups in the Hex pane
  std::string text;
  for (const auto& p : sink.pieces) {
    if (p.pane == PaneId::Text) {
      text += p.bytes;
      continue;
    }
    std::istringstream words(p.bytes);
    for (std::string w; words >> w;)
      if (w.size() == 2 && std::isxdigit(static_cast<unsigned char>(w[0]))) ++groups;
  }
  EXPECT_EQ(groups, 11u + 4u + after.size() + 2u);
  EXPECT_EQ(text, "data +cpin=****" + after + "\r\n");
  EXPECT_NE(ReadAll(path).find("<<<:  data +cpin=****" + after + "\r\n"), std::string::npos);
}

// A CR that ended the last block, without its LF, ends its line before an
// echo or a notice is put into the Text pane.
TEST_F(DisplayFixture, EchoAfterALoneCrStartsItsOwnLine) {
  Show("0\r");
  display.Post({{PaneId::Text, PieceStyle::LocalEcho, "ATI\r\n"}});
  Show("Zarel\r\n");
  std::string text;
  bool pendingCr = false;
  for (const auto& p : sink.pieces) text += PaneLineBreaks(p.bytes, pendingCr);
  EXPECT_EQ(text, "0\nATI\nZarel\n");
  // A Hex-pane echo leaves the Text pane's CR waiting for its LF.
  sink.pieces.clear();
  Show("1\r");
  display.Post({{PaneId::Hex, PieceStyle::HexEcho, "41 \r\n"}});
  Show("\n");
  text.clear();
  for (const auto& p : sink.pieces)
    if (p.pane == PaneId::Text) text += PaneLineBreaks(p.bytes, pendingCr);
  EXPECT_EQ(text, "1\n");
}

TEST_F(DisplayFixture, EchoOfMaskedCommandIsMasked) {
  display.StartLogging();
  display.SetHexView(true);
  display.SetSentCommand("AT+CPIN=1234\r", "AT+CPIN=****\r");
  Show("AT+CPIN=1234\r\r\nOK\r\n");
  for (const auto& p : sink.pieces) {
    EXPECT_EQ(p.bytes.find("1234"), std::string::npos) << p.bytes;
    EXPECT_EQ(p.bytes.find("31 32 33 34"), std::string::npos) << p.bytes;
  }
  EXPECT_EQ(ReadAll(path).find("1234"), std::string::npos);
  EXPECT_NE(ReadAll(path).find("<<<:  AT+CPIN=****\r\r\n"), std::string::npos);
}

// The echo of a command that carries a password, split anywhere over
// blocks, never shows a password in either pane or the log, and loses or
// reorders no other byte.
TEST_F(DisplayFixture, PasswordEchoSplitAnywhereIsMaskedInPanesAndLog) {
  struct Row {
    std::string sent;   // as Execute sends it
    std::string shown;  // as the panes and the log show its echo
    std::vector<std::string> secrets;
  };
  const Row rows[] = {
      {"AT+CPIN=1234\r", "AT+CPIN=****\r", {"1234"}},
      {"AT+CPIN =4321\r", "AT+CPIN =****\r", {"4321"}},
      {"AT+CLCK = \"SC\",1,\"9876\"\r", "AT+CLCK = \"SC\",1,****\r", {"9876"}},
      {"AT+CPWD=\"SC\",\"ab12\",\"cd34\"\r", "AT+CPWD=\"SC\",****\r", {"ab12", "cd34"}},
      {"AT+CLCK=\"AO\",1,\"ab12\"\r", "AT+CLCK=\"AO\",1,****\r", {"ab12"}},
      {"at+cpwd=\"PN\",\"1234567890123456\",\"6543210987654321\"\r", "at+cpwd=\"PN\",****\r",
       {"1234567890123456", "6543210987654321"}},
      {"AT+CPIN=123456789012345678901234567890\r", "AT+CPIN=****\r", {"123456789012345678901234567890"}},
      {"AT+CACM=\"3333\"\r", "AT+CACM=****\r", {"3333"}},
      {"AT+CAMM=\"0000FF\",\"4444\"\r", "AT+CAMM=\"0000FF\",****\r", {"4444"}},
      {"AT+CPUC=\"EUR\",\"0.10\",\"5151\"\r", "AT+CPUC=\"EUR\",\"0.10\",****\r", {"5151"}},
      {"AT+CGAUTH=1,1,\"user\",\"pw6161\"\r", "AT+CGAUTH=1,1,\"user\",****\r", {"pw6161"}},
      {"ATD**04*1111*2222*2222#\r", "ATD**04*****#\r", {"1111", "2222"}},
      {"ATD**052*87654321*9090*9090#\r", "ATD**052*****#\r", {"87654321", "9090"}},
  };
  auto hexOf = [](const std::string& bytes) {
    std::string hex;
    for (unsigned char c : bytes) {
      char b[4];
      std::snprintf(b, sizeof b, "%02x ", c);
      hex += b;
    }
    return hex;
  };
  const std::string log = dir.File("split.log");
  for (const Row& row : rows) {
    const std::string echo = row.sent + "\r\nOK\r\n";
    const std::string shown = row.shown + "\r\nOK\r\n";
    const std::string shownHex = hexOf(shown);
    // Runs the display over the parts; gives the Text pane, the Hex pane's
    // groups (line prefixes and ends left out) and the log file.
    auto run = [&](const std::vector<std::string>& parts, std::string& text, std::string& hexGroups) {
      RecordingSink rec;
      CReceivedDisplay d(rec, clock);
      fs::remove(log);
      d.SetLogFilePath(log);
      d.SetHexView(true);
      d.StartLogging();
      d.SetSentCommand(row.sent, RedactSecrets(row.sent));  // as Execute does
      for (const std::string& part : parts) d.ShowReceivedData(part);
      std::string hex;
      bool pendingCr = false;  // as the pane shows it: a CR at a block's end is left to the next
      for (const auto& p : rec.pieces) {
        if (p.pane == PaneId::Text) text += PaneLineBreaks(p.bytes, pendingCr);
        else hex += p.bytes;
      }
      const std::string prefix = TimePrefix(kT);
      for (size_t at; (at = hex.find(prefix)) != std::string::npos;) hex.erase(at, prefix.size());
      for (char c : hex)
        if (c != '\r' && c != '\n') hexGroups += c;
      return ReadAll(log);
    };
    std::string wantText, wantHex;
    const std::string wantLog = run({shown}, wantText, wantHex);
    ASSERT_EQ(wantHex, shownHex);
    ASSERT_NE(wantLog.find("<<<:  " + row.shown + "\r\n"), std::string::npos) << wantLog;
    for (size_t a = 0; a <= echo.size(); ++a) {
      for (size_t b = a; b <= echo.size(); ++b) {
        SCOPED_TRACE(row.sent + " split at " + std::to_string(a) + ", " + std::to_string(b));
        std::string text, hex;
        const std::string logged = run({echo.substr(0, a), echo.substr(a, b - a), echo.substr(b)}, text, hex);
        EXPECT_EQ(text, wantText);
        EXPECT_EQ(hex, shownHex);
        EXPECT_EQ(logged, wantLog);
        for (const std::string& secret : row.secrets) {
          EXPECT_EQ(text.find(secret), std::string::npos);
          EXPECT_EQ(hex.find(hexOf(secret)), std::string::npos);
          EXPECT_EQ(logged.find(secret), std::string::npos);
        }
      }
    }
  }
}

// The reply to a password prompt is no AT command: its echo is found in
// what the module sends after it, however the reads split it and whatever
// comes first, and shown and logged as the mask; no other byte is lost,
// and bytes held as its possible start wait no longer than two timer ticks.
TEST_F(DisplayFixture, LoginPasswordEchoSplitAnywhereIsMaskedInPanesAndLog) {
  const std::string password = "atlas-77";
  const std::string hexPassword = "61 74 6c 61 73 2d 37 37";
  const std::string log = dir.File("login.log");
  struct Shown {
    std::string text, hex, log;
  };
  // Feeds the parts (ticks: ReleaseStaleEcho calls after each part) to a
  // display that has just sent the password.
  auto run = [&](const std::vector<std::string>& parts, int ticks = 0) {
    RecordingSink rec;
    CReceivedDisplay d(rec, clock);
    fs::remove(log);
    d.SetLogFilePath(log);
    d.SetHexView(true);
    d.StartLogging();
    d.SetSentCommand(password + "\r", "********\r", true);  // as Execute does
    for (const std::string& part : parts) {
      if (part.empty()) continue;  // no read hands over nothing
      d.ShowReceivedData(part);
      for (int i = 0; i < ticks; ++i) d.ReleaseStaleEcho();
    }
    d.StopLogging();
    Shown s;
    bool pendingCr = false;
    for (const auto& p : rec.pieces) {
      if (p.pane == PaneId::Text) {
        s.text += PaneLineBreaks(p.bytes, pendingCr);
      } else {
        std::string h = p.bytes;
        for (size_t at; (at = h.find(TimePrefix(kT))) != std::string::npos;) h.erase(at, 14);
        for (char c : h)
          if (c != '\r' && c != '\n') s.hex += c;
      }
    }
    s.log = ReadAll(log);
    return s;
  };
  const std::string streams[] = {
      "atlas-77\r\r\nOK\r\n",
      "\r\n+CREG: 1\r\natlas-77\r\r\nOK\r\n",
      "\r\nPassword: atlas-77\r\nOK\r\n",
      "aatlas-7atlas-77\r\nOK\r\n",  // starts alike first
  };
  for (const std::string& stream : streams) {
    std::string masked = stream;
    masked.replace(masked.rfind(password), password.size(), "********");
    const Shown want = run({masked});
    ASSERT_NE(want.log.find("<<<:  "), std::string::npos);
    for (size_t a = 0; a <= stream.size(); ++a) {
      for (size_t b = a; b <= stream.size(); ++b) {
        SCOPED_TRACE(stream + " split at " + std::to_string(a) + ", " + std::to_string(b));
        const Shown got = run({stream.substr(0, a), stream.substr(a, b - a), stream.substr(b)}, 1);
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.hex, want.hex);
        EXPECT_EQ(got.log, want.log);
      }
    }
    std::vector<std::string> bytes;
    for (char c : stream) bytes.emplace_back(1, c);
    const Shown got = run(bytes, 1);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.hex, want.hex);
    EXPECT_EQ(got.log, want.log);
    EXPECT_EQ(got.text.find(password), std::string::npos) << got.text;
    EXPECT_EQ(got.hex.find(hexPassword), std::string::npos) << got.hex;
    EXPECT_EQ(got.log.find(password), std::string::npos) << got.log;
  }
  // A start of the echo that nothing follows is shown after two ticks.
  const Shown held = run({"\r\n+CREG: 1\r\natl"}, 2);
  EXPECT_EQ(held.text, "\n+CREG: 1\natl");
  RecordingSink rec;
  CReceivedDisplay d(rec, clock);
  d.SetSentCommand(password + "\r", "********\r", true);
  d.ShowReceivedData("OK\r\nat");
  d.ReleaseStaleEcho();
  ASSERT_EQ(rec.pieces.size(), 1u);
  EXPECT_EQ(rec.pieces[0].bytes, "OK\r\n");
  d.ReleaseStaleEcho();
  ASSERT_EQ(rec.pieces.size(), 2u);
  EXPECT_EQ(rec.pieces[1].bytes, "at");
}

TEST_F(DisplayFixture, UnendedLineIsLoggedWhenLoggingStops) {
  display.StartLogging();
  Show("OK\r\nAT+C");
  display.StopLogging();
  EXPECT_TRUE(ReadAll(path).ends_with("<<<:  OK\r\n09/02/2023 14:05:07.123 <<<:  AT+C\r\n"));
  Show("SQ\r\n");
  std::string text;
  for (const auto& p : sink.pieces) text += p.bytes;
  EXPECT_EQ(text, "OK\r\nAT+CSQ\r\n");
}

// Several threads at once: every block lands whole, in one order for both
// panes, and the file holds every line.
TEST_F(DisplayFixture, ConcurrentCallersKeepBlocksWhole) {
  display.StartLogging();
  display.SetHexView(true);
  constexpr int kThreads = 4, kBlocks = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kBlocks; ++i) Show("T" + std::to_string(t) + "-" + std::to_string(i) + "\r\n");
    });
  for (auto& th : threads) th.join();
  std::vector<std::string> text;
  for (const auto& p : sink.pieces)
    if (p.pane == PaneId::Text) text.push_back(p.bytes);
  ASSERT_EQ(text.size(), static_cast<size_t>(kThreads * kBlocks));
  std::vector<int> next(kThreads, 0);
  for (const auto& s : text) {  // each thread's blocks in its own call order
    const int t = s[1] - '0';
    EXPECT_EQ(s, "T" + std::to_string(t) + "-" + std::to_string(next[t]++) + "\r\n");
  }
  const std::string log = ReadAll(path);
  EXPECT_EQ(static_cast<int>(std::count(log.begin(), log.end(), '\n')), kThreads * kBlocks);
}

TEST(LineLamps, NoChannelOrClosedIsGreyAndKeepsFlag) {
  CLineLamps lamps;
  const LampSet grey{Lamp::InNone, Lamp::InNone, Lamp::InNone, Lamp::OutNone, Lamp::OutNone, Lamp::OutNone};
  EXPECT_EQ(lamps.Update(nullptr, 1), grey);
  FakeClock clock;
  TestChannel ch(&clock, {}, [](TestDevice& d) { d.SetUsable(false); });
  EXPECT_FALSE(ch.ch().IsOpen());
  EXPECT_EQ(lamps.Update(&ch.ch(), 1), grey);
}

TEST(LineLamps, StatesByFlowControl) {
  FakeClock clock;
  TestChannel ch(&clock);
  ch.dev().SetLineWord(kLineCts | kLineDcd | kLineDtr);
  CLineLamps lamps;
  EXPECT_EQ(lamps.Update(&ch.ch(), 1),
            (LampSet{Lamp::InOff, Lamp::InOff, Lamp::InOn, Lamp::InOn, Lamp::OutOff, Lamp::OutOn}));
  for (int flow : {0, 2})
    EXPECT_EQ(lamps.Update(&ch.ch(), flow),
              (LampSet{Lamp::InOff, Lamp::InOff, Lamp::InOn, Lamp::InOn, Lamp::OutNone, Lamp::OutNone}));
  ch.dev().lineStatusResult = -1;
  EXPECT_EQ(lamps.Update(&ch.ch(), 1),
            (LampSet{Lamp::InNone, Lamp::InNone, Lamp::InNone, Lamp::OutNone, Lamp::OutNone, Lamp::OutNone}));
}

TEST(LineLamps, CtsDropFlag) {
  struct Reading {
    int cts;  // -1: the read fails
    bool drop;
  };
  const std::vector<std::vector<Reading>> rows = {
      {{1, false}, {0, true}, {0, false}},   // 1,0 then 0 again
      {{0, false}, {0, false}},              // 0,0
      {{1, false}, {-1, false}, {0, false}}, // 1,fail: the next 0 is no fall
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    FakeClock clock;
    TestChannel ch(&clock);
    CLineLamps lamps;
    for (const Reading& rd : rows[r]) {
      ch.dev().lineStatusResult = rd.cts < 0 ? -1 : 0;
      ch.dev().SetLineWord(rd.cts == 1 ? kLineCts : 0);
      lamps.Update(&ch.ch(), 1);
      EXPECT_EQ(lamps.CtsDropSeen(), rd.drop) << "row " << r;
      EXPECT_EQ(lamps.LastCts(), rd.cts) << "row " << r;
    }
    // Without a channel the flag stays as it was.
    const bool before = lamps.CtsDropSeen();
    lamps.Update(nullptr, 1);
    EXPECT_EQ(lamps.CtsDropSeen(), before);
  }
}

TEST(SerialIdle, TwoReadingsOfTheRing) {
  FakeClock clock;
  EXPECT_TRUE(IsSerialIdle(nullptr, clock));
  TestChannel ch(&clock);
  const uint64_t start = clock.NowMs();
  EXPECT_TRUE(IsSerialIdle(&ch.ch(), clock));
  EXPECT_EQ(clock.NowMs() - start, 300u);
  clock.After(100, [&] { ch.dev().Receive("+CREG: 1\r\n"); });
  EXPECT_FALSE(IsSerialIdle(&ch.ch(), clock));
}

}  // namespace
