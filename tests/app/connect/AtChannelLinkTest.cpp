/*
 * Runs AtChannelLink over real CAtChannel objects whose devices are test doubles, so no serial
 * port is needed. One test sends a scripted module's replies through handshake and identification;
 * the others check the link's own results, with and without a channel, and what OpenAtChannel
 * reports. Channel and link share one FakeClock. A device factory must be registered before the
 * channel that uses its type is built.
 */
#include "AtChannelLink.h"

#include <gtest/gtest.h>

#include "Connect.h"
#include "FakeClock.h"
#include "FakeLink.h"
#include "Identify.h"
#include "TestDevice.h"

namespace {

// A test device that answers each command it is sent, like a module.
class AnsweringDevice : public TestDevice {
 public:
  explicit AnsweringDevice(ModuleScript script) : m_script(std::move(script)) {}
  // Takes out what was queued, hands it to the script and receives the replies within this same
  // call, so no module thread is needed.
  void NotifyTxQueued() override {
    for (Chunk& c : m_script(TakeSent())) Receive(c.bytes);
  }

 private:
  ModuleScript m_script;
};

struct AnsweringChannel {
  static constexpr int kType = 78;
  explicit AnsweringChannel(const ModuleScript& m, IClock* clock) {
    // The script is captured by copy because the factory stays registered after the constructor's
    // reference parameter is gone.
    OverrideDeviceFactory(kType, [m](const CChnlConfig&) {
      return std::make_unique<AnsweringDevice>(m);
    });
    CChnlConfig cfg;
    cfg.ChnlType = kType;
    cfg.ChnlPort = "test";
    cfg.ChnlSpeed = "115200";
    cfg.ChnlFormat = "N81";
    cfg.ChnlFlow = "N";
    channel = std::make_shared<CAtChannel>(cfg, clock);
  }
  ~AnsweringChannel() { OverrideDeviceFactory(kType, {}); }
  std::shared_ptr<CAtChannel> channel;
};

TEST(AtChannelLink, HandshakeAndIdentificationOverARealChannel) {
  FakeClock clock;
  ModuleScript m;
  m.answers = {{"ATE1", ""}, {"AT+CGSN", "356938035643809"}, {"AT+CGMI", "Zarel"}};
  AnsweringChannel ch(m, &clock);
  ASSERT_TRUE(ch.channel->IsOpen());
  AtChannelLink link(ch.channel, &clock);
  RecordingSink sink;
  ConnectState st;
  ASSERT_TRUE(RunHandshake(link, &sink, st));
  ModuleIdentity ident;
  int swPkgV = 0;
  IdentityTexts t = IdentifyModule(link, &sink, {}, ident, swPkgV);
  EXPECT_EQ(t.imei, "356938035643809");
  EXPECT_EQ(t.manufacturer, "Zarel");
  // rfind from position 0 yields 0 only when the text starts so: the echo "ATE1\r", then
  // "\r\nOK\r\n", hence two \r in a row.
  EXPECT_EQ(sink.all.rfind("ATE1\r\r\nOK\r\n", 0), 0u);
  EXPECT_EQ(link.RxAvailable(), 0);
}

TEST(AtChannelLink, PassesResultsThroughAndRefusesWithoutAChannel) {
  FakeClock clock;
  TestChannel t(&clock);
  auto shared = std::shared_ptr<CAtChannel>(std::move(t.channel));
  AtChannelLink link(shared, &clock);
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(link.Write("AT\r"), 3);
  EXPECT_EQ(t.dev().TakeSent(), "AT\r");
  t.dev().Receive("\r\nERROR\r\n");
  bool second = false;
  // 2 and the flag both say the second text matched. The wait consumes nothing: the next read
  // still starts at "\r\nER", leaving 5 of the 9 bytes for RxFlush to drop.
  EXPECT_EQ(link.WaitForEither("OK", "ERROR", 100, &second), 2);
  EXPECT_TRUE(second);
  std::string out;
  EXPECT_EQ(link.Read(out, 4), 4);
  EXPECT_EQ(out, "\r\nER");
  EXPECT_FALSE(link.RxFlush());
  EXPECT_FALSE(link.TxFlush());
  EXPECT_EQ(link.RxAvailable(), 0);
  uint64_t start = clock.NowMs();
  link.SleepMs(50);
  EXPECT_EQ(clock.NowMs() - start, 50u);

  // Without a channel, counts and waits give -1, while the flushes and GetCts give true, which
  // here means failure.
  AtChannelLink none(nullptr, &clock);
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.Write("AT\r"), -1);
  EXPECT_EQ(none.WaitFor("OK", 10), -1);
  EXPECT_EQ(none.Read(out, 10), -1);
  EXPECT_TRUE(none.RxFlush());
  EXPECT_TRUE(none.TxFlush());
  int cts = 0;
  EXPECT_TRUE(none.GetCts(&cts));
}

TEST(AtChannelLink, OpenReportsTheDeviceErrorOfAChannelThatDidNotOpen) {
  FakeClock clock;
  ScopedTestDevice scope;
  scope.prepare = [](TestDevice& d) { d.FailWith("Can not open /dev/ttyUSB9"); };
  CChnlConfig cfg;
  cfg.ChnlType = ScopedTestDevice::kType;
  cfg.ChnlPort = "/dev/ttyUSB9";
  std::string error;
  auto link = OpenAtChannel(cfg, error, &clock);
  ASSERT_TRUE(link);
  EXPECT_FALSE(link->IsOpen());
  EXPECT_EQ(error, " - Can not open /dev/ttyUSB9");

  scope.prepare = {};
  cfg.ChnlSpeed = "115200";
  // error still holds the first failure's text, so finding it empty shows that a successful open
  // clears it.
  auto open = OpenAtChannel(cfg, error, &clock);
  EXPECT_TRUE(open->IsOpen());
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(open->Channel());
}

}  // namespace
