#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AtChannel.h"
#include "FakeClock.h"
#include "TestDevice.h"

namespace {

struct RecordingSink : ILogSink {
  struct Line { LogKind kind; std::string text; };
  std::vector<Line> lines;
  int Write(LogKind kind, const std::string&, const std::string& text) override {
    lines.push_back({kind, text});
    return 1;
  }
  std::string All(LogKind kind) const {
    std::string s;
    for (const Line& l : lines)
      if (l.kind == kind) s += l.text;
    return s;
  }
};

struct SinkScope {
  explicit SinkScope(ILogSink* s) { SetLogSink(s); }
  ~SinkScope() { SetLogSink(nullptr); }
};

TEST(Redaction, PinArgumentsAreMasked) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"AT+CPIN=1234\r", "AT+CPIN=****\r"},
      {"at+cpin=\"1234\",\"5678\"\r\nOK", "at+cpin=****\r\nOK"},
      {"AT+CPIN?\r", "AT+CPIN?\r"},
      {"AT+CPIN=\r", "AT+CPIN=\r"},
      {"AT+CSQ\r", "AT+CSQ\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactSecrets(c.in), c.out) << c.in;
}

TEST(Logging, WithoutASinkEveryEntryReturnsAtOnce) {
  ASSERT_EQ(GetLogSink(), nullptr);
  CReporterClient r;
  EXPECT_TRUE(r.LogInfo(9, "", "x"));
  EXPECT_TRUE(r.LogError(0, "", "x"));
  EXPECT_TRUE(r.LogTxData(1, "AT+CPIN=1234\r", 13));
}

TEST(Logging, SinkSeesNoPinAndNoLoginReply) {
  RecordingSink sink;
  SinkScope scope(&sink);
  FakeClock clock;
  TestChannel t(&clock, [](CChnlConfig& c) { c.DebugLevel = 2; });
  t.ch().Write("AT+CPIN=4321\r");
  t.dev().Receive("AT+CPIN=4321\r\r\nOK\r\n");
  t.ch().WaitFor("OK", 100);
  t.ch().MaskNextTx();
  t.ch().Write("s3cret\r");
  std::string all;
  for (const auto& l : sink.lines) all += l.text;
  EXPECT_EQ(all.find("4321"), std::string::npos) << all;
  EXPECT_EQ(all.find("s3cret"), std::string::npos) << all;
  EXPECT_NE(sink.All(LogKind::TxData).find("********"), std::string::npos);
}

TEST(Logging, EachReceivedByteIsLoggedOnceWhicheverMeetsItFirst) {
  RecordingSink sink;
  SinkScope scope(&sink);
  FakeClock clock;
  TestChannel t(&clock);
  t.dev().Receive("\r\nOK\r\n");
  EXPECT_EQ(t.ch().FindInRx("OK"), 2);
  EXPECT_EQ(t.ch().FindInRx("OK"), 2);
  t.dev().Receive("tail");
  char buf[64];
  EXPECT_EQ(t.ch().Read(buf, 64), 10);
  t.dev().Receive("RING\r\n");
  t.ch().RxFlush();  // dropped unread, but still logged
  EXPECT_EQ(sink.All(LogKind::RxData), "\r\nOK\r\ntailRING\r\n");
}

TEST(Logging, LevelFilterAndLineFormat) {
  RecordingSink sink;
  SinkScope scope(&sink);
  CReporterClient r;
  CChnlConfig cfg;
  cfg.DebugLevel = 3;
  cfg.ReportVerboseLevel = 2;
  r.InitLogging(cfg);
  sink.lines.clear();
  EXPECT_FALSE(r.LogInfo(4, "", "dropped"));
  EXPECT_TRUE(r.LogError(9, "pre", "a", "b", "c"));  // errors are never filtered
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].text, "pre - abc");
  EXPECT_EQ(r.FormatLine("", "x", "y", "z"), " xyz");
  EXPECT_EQ(r.FormatLine("", std::string(2000, 'a'), "", "").size(), 1023u);
}

}  // namespace

namespace {

TEST(Logging, SinkSeesNoPinInAnEchoSplitAnywhere) {
  const std::string echo = "AT+CPIN=\"4321\"\r\r\nOK\r\n";
  for (size_t cut = 1; cut < echo.size(); ++cut) {
    RecordingSink sink;
    SinkScope scope(&sink);
    FakeClock clock;
    TestChannel t(&clock);
    t.dev().Receive(echo.substr(0, cut));
    char buf[64];
    t.ch().Read(buf, sizeof buf);
    t.dev().Receive(echo.substr(cut));
    t.ch().Read(buf, sizeof buf);
    const std::string logged = sink.All(LogKind::RxData);
    EXPECT_EQ(logged.find("4321"), std::string::npos) << "cut at " << cut << ": " << logged;
    EXPECT_NE(logged.find("OK\r\n"), std::string::npos) << "cut at " << cut;
  }
}

}  // namespace
