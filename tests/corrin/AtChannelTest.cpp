#include "AtChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "FakeClock.h"
#include "TestDevice.h"

namespace {

class ChannelTest : public ::testing::Test {
 protected:
  FakeClock clock;
};

TEST_F(ChannelTest, WaitingTextIsFoundWithoutSleepingAndStaysUnread) {
  TestChannel t(&clock);
  ASSERT_TRUE(t.ch().IsOpen());
  t.dev().Receive("AT\r\r\nOK\r\n");
  EXPECT_EQ(t.ch().WaitFor("OK", 3000), 5);
  EXPECT_EQ(clock.Sleeps(), 0);
  EXPECT_EQ(t.ch().RxAvailable(), 9);
  EXPECT_EQ(t.ch().FindInRx("AT"), 0);  // text at the very start
}

TEST_F(ChannelTest, TimeoutEndsAtDeadlinePlusModifierAndLeavesDataUnread) {
  struct Case { uint32_t ms; int modifier; uint64_t expectedElapsed; };
  const Case cases[] = {
      {3000, 0, 3000},
      {3000, 250, 3250},
      {100, -400, 0},  // a negative modifier larger than the wait gives 0
      {0xFFFFFFFFu, 10, 0xFFFFFFFFull + 10},  // never wraps
  };
  for (const Case& c : cases) {
    FakeClock clk;
    TestChannel t(&clk, [&](CChnlConfig& cfg) { cfg.ChnlTimeoutModifier = c.modifier; });
    t.dev().Receive("\r\nERROR\r\n");
    uint64_t start = clk.NowMs();
    EXPECT_EQ(t.ch().WaitFor("OK", c.ms), -2) << c.ms;
    EXPECT_EQ(clk.NowMs() - start, c.expectedElapsed) << c.ms << " " << c.modifier;
    EXPECT_EQ(t.ch().RxAvailable(), 9);
    EXPECT_LE(clk.Sleeps(), 1) << "the wait must sleep, not spin";
  }
}

TEST_F(ChannelTest, WaitSleepsUntilTheAnswerArrivesWithoutSpinning) {
  TestChannel t(&clock);
  TestDevice& dev = t.dev();
  // Unrelated bytes first, then the answer in two pieces.
  clock.After(100, [&] { dev.Receive("+CREG: 0,1\r\n"); });
  clock.After(400, [&] { dev.Receive("\r\nO"); });
  clock.After(500, [&] { dev.Receive("K\r\n"); });
  uint64_t start = clock.NowMs();
  EXPECT_EQ(t.ch().WaitFor("OK", 3000), 14);
  EXPECT_EQ(clock.NowMs() - start, 500u);
  EXPECT_LE(clock.Sleeps(), 3);
}

TEST_F(ChannelTest, WaitFindsTextAfterAFlushOrAReadDuringIt) {
  // A wait skips what it already searched; that must start over when the
  // unread bytes are taken away under it.
  TestChannel t(&clock);
  TestDevice& dev = t.dev();
  dev.Receive("xxxx-O-K-ERR-gone");
  clock.After(100, [&] {
    t.ch().RxFlush();
    dev.Receive("OK");
  });
  EXPECT_EQ(t.ch().WaitFor("OK", 3000), 0);  // at offset 0 after the flush
  EXPECT_EQ(clock.NowMs() - 1000, 100u);
}

TEST_F(ChannelTest, EmptyTextIsRefusedAndItsWaitRunsToTheDeadline) {
  TestChannel t(&clock);
  t.dev().Receive("OK");
  EXPECT_EQ(t.ch().FindInRx(""), -2);
  uint64_t start = clock.NowMs();
  EXPECT_EQ(t.ch().WaitFor("", 700), -2);
  EXPECT_EQ(clock.NowMs() - start, 700u);
}

TEST_F(ChannelTest, WaitForEitherPrefersTheFirstTextAndFlagsOnlyTheSecond) {
  struct Case { const char* data; int offset; bool flag; };
  const Case cases[] = {
      {"\r\nERROR\r\n\r\nOK\r\n", 11, false},  // first wins even when it lies later
      {"\r\nOK\r\n\r\nERROR\r\n", 2, false},
      {"\r\n+CME ERROR: 10\r\n", 7, true},
  };
  for (const Case& c : cases) {
    TestChannel t(&clock);
    t.dev().Receive(c.data);
    bool flag = false;
    EXPECT_EQ(t.ch().WaitForEither("OK", "ERROR", 1000, &flag), c.offset) << c.data;
    EXPECT_EQ(flag, c.flag) << c.data;
  }
  // The flag is never cleared, and a null flag is accepted.
  TestChannel t(&clock);
  t.dev().Receive("OK");
  bool flag = true;
  EXPECT_EQ(t.ch().WaitForEither("OK", "ERROR", 1000, &flag), 0);
  EXPECT_TRUE(flag);
  t.ch().RxFlush();
  t.dev().Receive("ERROR");
  EXPECT_EQ(t.ch().WaitForEither("OK", "ERROR", 1000, nullptr), 0);
}

TEST_F(ChannelTest, FindInRxCodesAndAMatchAcrossTheRingEnd) {
  TestChannel t(&clock);
  t.dev().PlaceRx(ByteRing::kSize - 6);
  t.dev().Receive("\r\n+CSQ: 20,99\r\n");  // "+CSQ" starts 2 bytes before the end
  EXPECT_EQ(t.ch().FindInRx("+CSQ: "), 2);
  EXPECT_EQ(t.ch().FindInRx("99\r\n"), 11);
  EXPECT_EQ(t.ch().FindInRx("ERROR"), -4);
  EXPECT_EQ(t.ch().FindInRx(std::string(40, 'x')), -3);
  EXPECT_EQ(t.ch().FindInRx(""), -2);
  std::string all;
  EXPECT_EQ(t.ch().Read(all, 100), 15);
  EXPECT_EQ(all, "\r\n+CSQ: 20,99\r\n");
}

TEST_F(ChannelTest, ReadTakesAtMostItsSize) {
  TestChannel t(&clock);
  std::string data(1500, 'a');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  t.dev().Receive(data);
  char buf[1024];
  EXPECT_EQ(t.ch().Read(buf, 1024), 1024);
  EXPECT_EQ(std::string(buf, 1024), data.substr(0, 1024));
  EXPECT_EQ(t.ch().RxAvailable(), 476);
  std::string rest;
  EXPECT_EQ(t.ch().Read(rest, 1024), 476);
  EXPECT_EQ(rest, data.substr(1024));
  EXPECT_EQ(t.ch().Read(buf, 1024), 0);
  EXPECT_EQ(t.ch().Read(buf, 0), 0);
}

TEST_F(ChannelTest, WriteQueuesOnlyWhatFits) {
  TestChannel t(&clock);
  std::string big(2000000, 'z');
  EXPECT_EQ(t.ch().Write(big), 1048575);
  EXPECT_EQ(t.ch().TxFree(), 0);
  EXPECT_EQ(t.ch().Write(big), 0);
  EXPECT_EQ(t.ch().Write("x", -1), -2);
  EXPECT_EQ(t.ch().Write("x", 0), 0);
  // The flush tells how much it dropped: what the device had not taken.
  uint32_t dropped = 0;
  EXPECT_FALSE(t.ch().TxFlush(&dropped));
  EXPECT_EQ(dropped, 1048575u);
  EXPECT_EQ(t.ch().TxFree(), 1048575);
  EXPECT_EQ(t.ch().Write("AT\r"), 3);
  EXPECT_EQ(t.dev().TakeSent(), "AT\r");
  EXPECT_EQ(t.ch().Write("AT+CSQ\r"), 7);
  EXPECT_FALSE(t.ch().TxFlush(&dropped));
  EXPECT_EQ(dropped, 7u);
  EXPECT_EQ(t.dev().TakeSent(), "");
}

// A caller that flushes after writing first waits until the device took its
// bytes out of the transmit ring, so the flush drops none of them.
TEST_F(ChannelTest, WaitTxSentEndsWhenTheDeviceTookEveryQueuedByte) {
  TestChannel t(&clock);
  EXPECT_EQ(t.ch().WaitTxSent(100), 0);  // nothing queued
  t.ch().Write("\x1B");
  uint64_t start = clock.NowMs();
  EXPECT_EQ(t.ch().WaitTxSent(100), -2);
  EXPECT_EQ(clock.NowMs() - start, 100u);
  std::string sent;
  clock.After(30, [&] { sent = t.dev().TakeSent(); });
  start = clock.NowMs();
  EXPECT_EQ(t.ch().WaitTxSent(1000), 0);
  EXPECT_EQ(sent, "\x1B");
  EXPECT_LE(clock.NowMs() - start, 32u);
  // A port that is gone takes nothing more: said at once.
  t.ch().Write("x");
  t.dev().LosePort("the device hung up");
  start = clock.NowMs();
  EXPECT_EQ(t.ch().WaitTxSent(1000), -1);
  EXPECT_EQ(clock.NowMs(), start);
}

TEST_F(ChannelTest, ReceiveLimitCapsTheCount) {
  TestChannel t(&clock, [](CChnlConfig& c) { c.ChnlRxQueLimit = 100; });
  t.dev().Receive(std::string(500, 'q'));
  EXPECT_EQ(t.ch().RxAvailable(), 100);
  char buf[1024];
  EXPECT_EQ(t.ch().Read(buf, 1024), 100);
}

void ExpectClosed(CAtChannel& ch) {
  EXPECT_FALSE(ch.IsOpen());
  char buf[8];
  std::string s;
  int word = 0;
  EXPECT_EQ(ch.Write("AT\r"), -1);
  EXPECT_EQ(ch.Read(buf, 8), -1);
  EXPECT_EQ(ch.Read(s, 8), -1);
  EXPECT_EQ(ch.RxAvailable(), -1);
  EXPECT_EQ(ch.TxFree(), -1);
  EXPECT_EQ(ch.FindInRx("OK"), -1);
  EXPECT_EQ(ch.WaitFor("OK", 10), -1);
  EXPECT_EQ(ch.WaitForEither("OK", "ERROR", 10, nullptr), -1);
  EXPECT_EQ(ch.WaitRx(10), -1);
  EXPECT_EQ(ch.GetSpeed(buf, 8), -1);
  EXPECT_TRUE(ch.RxFlush());
  uint32_t dropped = 5;
  EXPECT_TRUE(ch.TxFlush(&dropped));
  EXPECT_EQ(dropped, 0u);
  EXPECT_TRUE(ch.Configure("9600", "N81", "N"));
  EXPECT_TRUE(ch.SetLnTerminator("\r", "\n"));
  EXPECT_TRUE(ch.SetRts(true));
  EXPECT_TRUE(ch.SetDtr(false));
  for (auto get : {&CAtChannel::GetCts, &CAtChannel::GetDsr, &CAtChannel::GetDcd,
                   &CAtChannel::GetRi, &CAtChannel::GetRts, &CAtChannel::GetDtr})
    EXPECT_TRUE((ch.*get)(&word));
  EXPECT_FALSE(ch.IsDeviceInited());
}

TEST_F(ChannelTest, UnknownPortOrTypeLeavesTheChannelClosed) {
  ScopedTestDevice scope;
  CChnlConfig unknownPort;
  unknownPort.ChnlType = ScopedTestDevice::kType;
  unknownPort.ChnlPort = "unknown";
  CAtChannel a(unknownPort, &clock);
  ExpectClosed(a);
  EXPECT_EQ(scope.device, nullptr) << "no device may be built for port \"unknown\"";
  EXPECT_EQ(a.GetLastDeviceError(), "");

  for (int type : {10, 3, -1}) {
    CChnlConfig cfg;
    cfg.ChnlType = type;
    cfg.ChnlPort = "/dev/ttyUSB0";
    CAtChannel b(cfg, &clock);
    ExpectClosed(b);
    EXPECT_EQ(b.GetLastDeviceError(), "") << type;
  }
}

TEST_F(ChannelTest, DeviceThatFailedToOpenKeepsItsReason) {
  TestChannel t(&clock, {}, [](TestDevice& d) { d.FailWith("Cannot open Communication Port"); });
  ExpectClosed(t.ch());
  EXPECT_EQ(t.ch().GetLastDeviceError(), " - Cannot open Communication Port");
}

TEST_F(ChannelTest, BridgeWithNoChipStaysClosedWithAReason) {
  CChnlConfig cfg;
  cfg.ChnlType = kChnlSpi;
  cfg.ChnlPort = "Dual RS232-HS A";
  CAtChannel ch(cfg, &clock);
  // No bridge is attached here, whether or not the device is built in.
  EXPECT_FALSE(ch.IsOpen());
  EXPECT_FALSE(ch.GetLastDeviceError().empty());
}

TEST_F(ChannelTest, ConfigureCallsTheDeviceOnlyForChangesButAlwaysFlushes) {
  TestChannel t(&clock);
  TestDevice& d = t.dev();
  EXPECT_EQ(d.speedCalls, 1);  // the constructor's own Configure
  t.dev().Receive("junk");
  t.ch().Write("queued");
  EXPECT_FALSE(t.ch().Configure("115200", "N81", "H"));
  EXPECT_EQ(d.speedCalls, 1);
  EXPECT_EQ(d.formatCalls, 1);
  EXPECT_EQ(d.flowCalls, 1);
  EXPECT_EQ(t.ch().RxAvailable(), 0);
  EXPECT_EQ(t.ch().TxFree(), 1048575);

  t.dev().Receive("junk");
  EXPECT_FALSE(t.ch().Configure("115200", "N81", "H"));
  EXPECT_EQ(d.speedCalls, 1);
  EXPECT_EQ(t.ch().RxAvailable(), 0);

  EXPECT_FALSE(t.ch().Configure("9600", "", ""));  // empty texts are left alone
  EXPECT_EQ(d.speedCalls, 2);
  EXPECT_EQ(d.formatCalls, 1);
}

TEST_F(ChannelTest, ConfigureKeepsARefusedSettingUnstored) {
  TestChannel t(&clock);
  TestDevice& d = t.dev();
  d.speedResult = -5;
  EXPECT_TRUE(t.ch().Configure("0", "N81", "H"));
  EXPECT_EQ(d.speedCalls, 2);
  d.speedResult = 0;
  // The refused text was not stored, so asking for it again reaches the device.
  EXPECT_FALSE(t.ch().Configure("0", "", ""));
  EXPECT_EQ(d.speedCalls, 3);
  // A refused format stops before the flow.
  d.formatResult = -1;
  EXPECT_TRUE(t.ch().Configure("", "E71", "N"));
  EXPECT_EQ(d.flowCalls, 1);
}

TEST_F(ChannelTest, RefusedSettingAtConstructionLeavesRingsUsableButNotOpen) {
  TestChannel t(&clock, {}, [](TestDevice& d) { d.speedResult = -1; });
  EXPECT_FALSE(t.ch().IsOpen());
  EXPECT_TRUE(t.ch().IsDeviceInited());
  EXPECT_EQ(t.ch().Write("AT\r"), 3);
}

TEST_F(ChannelTest, PortThatIsGoneClosesTheChannelButKeepsWhatArrived) {
  TestChannel t(&clock);
  t.dev().Receive("last words\r\n");
  EXPECT_FALSE(t.ch().PortLost(nullptr));
  t.dev().LosePort("the device hung up");
  EXPECT_FALSE(t.ch().IsOpen());
  std::string why;
  EXPECT_TRUE(t.ch().PortLost(&why));
  EXPECT_EQ(why, "the device hung up");
  // Nothing is queued that could never leave, so the caller can say so.
  EXPECT_EQ(t.ch().Write("AT\r"), -1);
  EXPECT_EQ(t.dev().TakeSent(), "");
  std::string got;
  EXPECT_EQ(t.ch().Read(got, 64), 12);
  EXPECT_EQ(got, "last words\r\n");
}

TEST_F(ChannelTest, WaitsEndAtOnceWhenThePortIsLostButFindWhatArrivedBefore) {
  TestChannel t(&clock);
  t.dev().Receive("AT+CSQ\r\r\n+CSQ: 17,99\r\n");
  t.dev().LosePort("the device hung up");
  // What came before the hang-up is still found.
  EXPECT_EQ(t.ch().WaitFor("+CSQ: ", 5000), 9);
  const uint64_t before = clock.NowMs();
  EXPECT_EQ(t.ch().WaitFor("OK", 5000), -1);
  bool second = false;
  EXPECT_EQ(t.ch().WaitForEither("OK", "ERROR", 5000, &second), -1);
  EXPECT_FALSE(second);
  EXPECT_EQ(clock.NowMs(), before);
}

TEST_F(ChannelTest, SettingTextsAreCutTo31Characters) {
  TestChannel t(&clock);
  std::string longFlow(40, 'N');
  EXPECT_FALSE(t.ch().Configure("", "", longFlow));
  EXPECT_EQ(t.dev().lastFlow, std::string(31, 'N'));
  EXPECT_FALSE(t.ch().SetLnTerminator(std::string(40, '\n'), ""));
  EXPECT_EQ(t.ch().WriteTerminator(), std::string(31, '\n'));
  EXPECT_EQ(t.ch().ReadTerminator(), "\r\n");
}

TEST_F(ChannelTest, ModemLines) {
  TestChannel t(&clock);
  t.dev().SetLineWord(kLineCts | kLineDcd);
  int v = -1;
  EXPECT_FALSE(t.ch().GetCts(&v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(t.ch().GetDsr(&v));
  EXPECT_EQ(v, 0);
  EXPECT_FALSE(t.ch().GetDcd(&v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(t.ch().SetRts(true));
  EXPECT_FALSE(t.ch().GetRts(&v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(t.ch().SetRts(false));
  EXPECT_FALSE(t.ch().GetRts(&v));
  EXPECT_EQ(v, 0);

  t.dev().lineStatusResult = -1;
  v = 7;
  EXPECT_TRUE(t.ch().GetCts(&v));
  EXPECT_EQ(v, 7) << "a failed read must not write the state";

  t.dev().linesResult = -2;
  EXPECT_TRUE(t.ch().SetDtr(true));
}

TEST_F(ChannelTest, NoLineControlRefusesRtsAndDtr) {
  TestChannel t(&clock, [](CChnlConfig& c) { c.ChnlNoLineControl = true; });
  EXPECT_TRUE(t.ch().SetRts(true));
  EXPECT_TRUE(t.ch().SetDtr(true));
  EXPECT_EQ(t.dev().setLinesCalls, 0);
  int v = -1;
  EXPECT_FALSE(t.ch().GetRts(&v));
  EXPECT_EQ(v, 0);
}

TEST_F(ChannelTest, WaitRx) {
  TestChannel t(&clock, [](CChnlConfig& c) { c.ChnlTimeoutModifier = 500; });
  uint64_t start = clock.NowMs();
  EXPECT_EQ(t.ch().WaitRx(1), -1);  // 1 ms becomes 1 + modifier, capped at 100
  EXPECT_EQ(clock.NowMs() - start, 100u);
  t.dev().Receive("abc");
  EXPECT_EQ(t.ch().WaitRx(50), 3);
  t.ch().RxFlush();
  clock.After(20, [&] { t.dev().Receive("de"); });
  EXPECT_EQ(t.ch().WaitRx(50), 2);
}

TEST(ChannelThreads, WaitForWakesWhenADeviceThreadDeliversTheText) {
  TestChannel t(nullptr);
  std::atomic<bool> go{false};
  std::thread producer([&] {
    while (!go.load()) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.dev().Receive("\r\nOK\r\n");
  });
  go = true;
  EXPECT_EQ(t.ch().WaitFor("OK", 10000), 2);
  producer.join();
}

TEST(ChannelThreads, ConcurrentWriterAndReaderKeepEveryByteInOrder) {
  TestChannel t(nullptr);
  constexpr int kTotal = 3 * 1048576;
  std::thread device([&] {
    // The device side: move every queued byte into the receive ring.
    std::vector<char> buf(65536);
    int moved = 0;
    while (moved < kTotal) {
      uint32_t n = t.dev().TxTake(buf.data(), static_cast<uint32_t>(buf.size()));
      uint32_t off = 0;
      while (off < n) off += t.dev().RxPut(buf.data() + off, n - off);
      moved += static_cast<int>(n);
      if (n == 0) std::this_thread::yield();
    }
  });
  std::thread writer([&] {
    std::string chunk(4000, '\0');
    int sent = 0;
    while (sent < kTotal) {
      int n = std::min<int>(static_cast<int>(chunk.size()), kTotal - sent);
      for (int i = 0; i < n; ++i) chunk[i] = static_cast<char>((sent + i) % 251);
      int q = t.ch().Write(chunk.data(), n);
      sent += q;
      if (q == 0) std::this_thread::yield();
    }
  });
  int got = 0;
  bool inOrder = true;
  std::vector<char> buf(10000);
  while (got < kTotal) {
    int n = t.ch().Read(buf.data(), static_cast<int>(buf.size()));
    for (int i = 0; i < n; ++i)
      if (buf[i] != static_cast<char>((got + i) % 251)) inOrder = false;
    got += n;
    if (n == 0) t.ch().WaitRx(50);
  }
  writer.join();
  device.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(got, kTotal);
}

}  // namespace
