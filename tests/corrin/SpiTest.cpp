// The SPI bridge against the scripted MPSSE engine. The I/O thread is off in
// most tests: they drive Cycle() themselves, with fake time.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "AtChannel.h"
#include "DeviceFactory.h"
#include "FakeClock.h"
#include "FakeFtdi.h"
#include "Spi.h"

namespace {

using Bytes = FakeFtdi::Bytes;

// The set-up goes out as one write of 11 bytes. ShortSetupWrite and SetupWriteFails pick it out by
// that size, so a change of length here has to be made there too.
const Bytes kSetup{0x80, 0x02, 0x0B, 0x82, 0x00, 0x00, 0x85, 0x8A, 0x86, 0x01, 0x00};

// The length has 12 bits: the low byte in b[0] and the upper four bits in the low nibble of b[1].
// A full payload of 2044 (0x7FC) is stored as 0xFC, 0x07; the high nibble of b[1] is masked off.
uint32_t BlockLength(const Bytes& b) { return b[0] | ((b[1] & 0x0Fu) << 8); }
// The payload starts behind a four-byte header. The block must hold at least 4 + BlockLength(b)
// bytes, since nothing is checked here; a 2048-byte block has room for 2044.
std::string Payload(const Bytes& b) {
  return std::string(b.begin() + 4, b.begin() + 4 + BlockLength(b));
}

// Holds one bridge on a fake chip and a fake clock. Tests prepare the fake, run cycles through the
// helpers, then compare what the fake has recorded. The helpers work on dev, which may also point
// to a bridge that a channel owns.
class SpiTest : public ::testing::Test {
 protected:
  // The constructor does the whole opening, so a fault meant for the opening must be set in the
  // fake before this call. Success is read from IsInited() afterwards.
  void Open(const std::string& desc = "Dual RS232-HS A") {
    owned = std::make_unique<CIMCSpi>(desc, SpiOptions{&fake, &clock, false});
    dev = owned.get();
  }
  // Cycles until one more block has been exchanged and the device is idle again.
  bool Exchange() {
    // The count is taken first because kIdle0 alone proves nothing: the bridge may be there before
    // the exchange has started. The limit of 64 cycles turns a stuck state machine into a failed
    // test instead of an endless loop.
    const size_t before = fake.HostBlocks().size();
    for (int i = 0; i < 64; ++i) {
      dev->Cycle();
      if (dev->State() == CIMCSpi::kIdle0 && fake.HostBlocks().size() > before) return true;
    }
    return false;
  }
  // Opens and lets the start-up traffic pass: the line states go out, the
  // module's first block turns its input lines on, and that change goes out
  // too (the whole line word is compared with what was sent last).
  void OpenSettled() {
    Open();
    ASSERT_TRUE(Exchange());
    ASSERT_TRUE(Exchange());
    // Exchange() stops at kIdle0; one more cycle with nothing to do takes the bridge on to kIdle.
    dev->Cycle();
    ASSERT_EQ(dev->State(), CIMCSpi::kIdle);
  }
  // Queues bytes to send as the channel's Write does.
  void QueueTx(const std::string& s) {
    auto& sh = dev->Shared();
    std::lock_guard<std::mutex> lk(sh.lock);
    sh.tx.Put(s.data(), static_cast<uint32_t>(s.size()));
  }
  // Takes all that is held, with the size and the bytes read under one lock. The ring is empty
  // afterwards, so a later call returns only what came in since.
  std::string TakeRx() {
    auto& sh = dev->Shared();
    std::lock_guard<std::mutex> lk(sh.lock);
    std::string s(sh.rx.Held(), '\0');
    sh.rx.Get(s.data(), static_cast<uint32_t>(s.size()));
    return s;
  }
  int Lines() {
    int w = -1;
    // A failed call is reported but does not stop the test; w starts at -1 so that an untouched
    // value is not mistaken for a line word.
    EXPECT_EQ(dev->GetLineStatus(&w), 0);
    return w;
  }
  FakeClock clock;
  FakeFtdi fake;
  // Destroys the bridge this fixture opened.
  void Close() {
    // The fake outlives the bridge, so tests can still look at its records after this. dev is
    // cleared because it would otherwise point to a destroyed object.
    owned.reset();
    dev = nullptr;
  }
  // Declared after clock and fake on purpose: members are destroyed in reverse order, and the
  // bridge's destructor still uses the chip to close it.
  std::unique_ptr<CIMCSpi> owned;
  CIMCSpi* dev = nullptr;  // the bridge the cycles run on
};

TEST_F(SpiTest, ConstructionWritesTheMpsseSequenceAndSettings) {
  Open("Dual RS232-HS B");
  ASSERT_TRUE(dev->IsInited()) << dev->ErrorText();
  EXPECT_EQ(dev->Kind(), kDeviceSpi);
  EXPECT_EQ(fake.openedDescription, "Dual RS232-HS B");
  // The complete write history is compared, so an extra or reordered write fails too. 0x84 and
  // 0x85 switch loopback on and off, and 0xAB between them is the bad command whose answer proves
  // the engine is there.
  EXPECT_EQ(fake.Writes(), (std::vector<Bytes>{{0x84}, {0xAB}, {0x85}, kSetup, {0x80, 0x00, 0x2B}}));
  // Mode 0 resets the chip and mode 2 selects MPSSE; the reset has to come first. Closing adds
  // another reset, checked at the end.
  EXPECT_EQ(fake.BitModes(), (std::vector<std::pair<int, int>>{{0, 0}, {0, 2}}));
  EXPECT_EQ(fake.usbIn, 16384u);
  EXPECT_EQ(fake.usbOut, 16384u);
  EXPECT_EQ(fake.readTimeout, 0u);
  EXPECT_EQ(fake.writeTimeout, 5000u);
  EXPECT_EQ(fake.latency, 1);
  EXPECT_EQ(fake.flow, 0);
  EXPECT_FALSE(fake.eventOn);
  EXPECT_FALSE(fake.errorOn);
  EXPECT_EQ(fake.clockDivisor, 1);
  EXPECT_FALSE(fake.divideBy5);
  EXPECT_EQ(Lines(), kLineRts | kLineDtr);
  // Starts non-empty, so the check shows that GetSpeed overwrites the text with an empty one.
  std::string speed = "x";
  EXPECT_EQ(dev->GetSpeed(speed), 0);
  EXPECT_EQ(speed, "");
  EXPECT_EQ(dev->SetSpeed("115200"), 0);

  Close();
  EXPECT_FALSE(fake.IsOpen());
  EXPECT_EQ(fake.BitModes().back(), (std::pair<int, int>{0, 0}));
}

// One way for the opening to fail: fault is applied to the fake before the bridge is built, and
// error is the expected text without its leading " - ".
struct OpenFailure {
  // Becomes the suffix of the generated test name, so it must be unique and made of characters
  // GoogleTest accepts there, such as letters and digits.
  const char* name;
  std::function<void(FakeFtdi&)> fault;
  std::string description;
  std::string error;
  bool closedAtOnce;  // false: the destructor closes it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// OpenFailure. It prints the case name instead of a dump of the struct's bytes.
void PrintTo(const OpenFailure& f, std::ostream* os) { *os << f.name; }

class SpiOpenFailureTest : public SpiTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(SpiOpenFailureTest, GivesItsTextAndLeavesTheChipClosed) {
  const OpenFailure& p = GetParam();
  p.fault(fake);
  const uint64_t t0 = clock.NowMs();
  Open(p.description);
  EXPECT_FALSE(dev->IsInited());
  EXPECT_EQ(dev->ErrorText(), " - " + p.error);
  if (p.closedAtOnce) {
    EXPECT_FALSE(fake.IsOpen());
  }
  // Fake time: the longest case waits eight seconds for an answer, and 100 ms are left for the
  // other pauses of the opening.
  EXPECT_LT(clock.NowMs() - t0, 8100u);
  Close();
  EXPECT_FALSE(fake.IsOpen());
  EXPECT_EQ(fake.Count("OpenEx"), 1);
  // One close in total, whoever does it: where the constructor has already closed the chip, the
  // destructor must not do so again. "Nope" was never opened, so nothing is closed.
  EXPECT_EQ(fake.Count("Close"), p.description == "Nope" ? 0 : 1);
}

// A status of 0 in an expected text means that the calls themselves succeeded and the result was
// wrong: the short set-up write reports 10 of its 11 bytes with status 0, while the failed one
// reports status 4 and 0 bytes.
INSTANTIATE_TEST_SUITE_P(
    Faults, SpiOpenFailureTest,
    ::testing::Values(
        OpenFailure{"UnknownDescription", [](FakeFtdi&) {}, "Nope",
                    "FT_OpenEx failed opening Nope (ftStatus: 2)", true},
        OpenFailure{"SettingRefused", [](FakeFtdi& f) { f.failStatus["SetLatencyTimer"] = 4; },
                    "Dual RS232-HS A", "Error initializing the MPSSE (ftStatus: 4)", false},
        OpenFailure{"LoopbackEchoes", [](FakeFtdi& f) { f.echoAfterLoopbackOn = true; },
                    "Dual RS232-HS A", "Error initializing the MPSSE (ftStatus: 0)", true},
        OpenFailure{"SilentBadCommand", [](FakeFtdi& f) { f.silentBadCommand = true; },
                    "Dual RS232-HS A", "Error timeout responding - consider changing SPI channel",
                    true},
        OpenFailure{"WrongAnswer", [](FakeFtdi& f) { f.badCommandAnswer = {0x00, 0x00}; },
                    "Dual RS232-HS A", "Error testing bad command - (ftStatus: 0)", true},
        OpenFailure{"ShortSetupWrite", [](FakeFtdi& f) { f.shortWriteOfSize = 11; },
                    "Dual RS232-HS A", "Setup failed (ftStatus: 0, BytesExchanged: 10)", false},
        OpenFailure{"SetupWriteFails", [](FakeFtdi& f) { f.failWriteOfSize = 11; },
                    "Dual RS232-HS A", "Setup failed (ftStatus: 4, BytesExchanged: 0)", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpiTest, SilentBadCommandWaitsEightSecondsOfClockTime) {
  fake.silentBadCommand = true;
  const uint64_t t0 = clock.NowMs();
  Open();
  // The lower bound for the wait; the parameterized test above holds the upper one.
  EXPECT_GE(clock.NowMs() - t0, CIMCSpi::kAnswerTimeoutMs);
}

TEST_F(SpiTest, EitherAnswerFormProvesTheEngine) {
  // Either 0xFA or the echoed opcode 0xAB is enough, the latter even behind another byte. {0x00,
  // 0x00} holds neither and is refused in the WrongAnswer case.
  for (Bytes answer : {Bytes{0xFA}, Bytes{0x00, 0xAB}}) {
    FakeFtdi f;
    f.badCommandAnswer = answer;
    CIMCSpi d("Dual RS232-HS A", SpiOptions{&f, &clock, false});
    EXPECT_TRUE(d.IsInited()) << d.ErrorText();
  }
}

TEST_F(SpiTest, DestructorClosesEvenWhenTheBitModeResetFails) {
  Open();
  ASSERT_TRUE(dev->IsInited());
  // Set only after the opening, which calls SetBitMode itself and would fail on it.
  fake.failStatus["SetBitMode"] = 4;
  Close();
  EXPECT_FALSE(fake.IsOpen());
  EXPECT_EQ(fake.Count("Close"), 1);
}

TEST_F(SpiTest, FirstExchangeCarriesTheLineStatesAndNoPayload) {
  Open();
  ASSERT_TRUE(Exchange());
  auto blocks = fake.HostBlocks();
  ASSERT_EQ(blocks.size(), 1u);
  // Blocks have a fixed size whatever they carry: 4 header bytes and 2044 for the payload.
  EXPECT_EQ(blocks[0].size(), 2048u);
  EXPECT_EQ(BlockLength(blocks[0]), 0u);
  EXPECT_EQ(blocks[0][2], 0);
  EXPECT_EQ(blocks[0][3], 0);
  // The exchange command itself: 0x35, length 0x07FF, in one 2051-byte write.
  bool found = false;
  // MPSSE lengths are given as one less than the byte count, so 0x07FF (2047) stands for 2048
  // bytes. With the three command bytes in front, the write has 2051.
  for (const Bytes& w : fake.Writes())
    if (w.size() == 2051 && w[0] == 0x35 && w[1] == 0xFF && w[2] == 0x07) found = true;
  EXPECT_TRUE(found);
  // Request pin raised for the exchange and lowered after it.
  EXPECT_EQ(fake.LowPins() & CIMCSpi::kPinRequest, 0);
  // The module's block turned CTS, DSR and DCD on: that goes out once, then
  // the idle cycles only poll the ready pin.
  EXPECT_EQ(Lines(), 31);
  ASSERT_TRUE(Exchange());
  for (int i = 0; i < 5; ++i) dev->Cycle();
  EXPECT_EQ(dev->State(), CIMCSpi::kIdle);
  EXPECT_EQ(fake.HostBlocks().size(), 2u);
  EXPECT_EQ(fake.Writes().back(), Bytes{0x81});
}

TEST_F(SpiTest, LineFlagsFollowRtsAndDtr) {
  OpenSettled();
  struct Case { int clear; int set; uint8_t flags; };
  // The cases build on each other, starting with both lines on. Clearing RTS gives 0x40; clearing
  // DTR and setting RTS gives 0x80; clearing both gives 0xC0; setting both gives 0x00. A flag bit
  // therefore means that its line is off. Each case differs from the one before, which is what
  // starts an exchange without any payload.
  for (Case c : {Case{kLineRts, 0, 0x40}, Case{kLineDtr, kLineRts, 0x80},
                 Case{kLineRts | kLineDtr, 0, 0xC0}, Case{0, kLineRts | kLineDtr, 0x00}}) {
    dev->ClearLines(c.clear | kLineCts);  // input bits are not the host's to change
    dev->SetLines(c.set);
    EXPECT_EQ(Lines() & ~3, kLineCts | kLineDsr | kLineDcd);
    ASSERT_TRUE(Exchange());
    EXPECT_EQ(fake.HostBlocks().back()[3], c.flags) << "clear " << c.clear << " set " << c.set;
    EXPECT_EQ(BlockLength(fake.HostBlocks().back()), 0u);
  }
}

TEST_F(SpiTest, LargeQueueGoesOutInFullBlocksInOrder) {
  Open();
  ASSERT_TRUE(Exchange());  // line states
  std::string data(3000, '\0');
  // The pattern repeats every 23 bytes, which does not divide the block payload of 2044, so a
  // block sent twice or out of order shows up in the comparison.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('A' + i % 23);
  QueueTx(data);
  ASSERT_TRUE(Exchange());
  ASSERT_TRUE(Exchange());
  auto blocks = fake.HostBlocks();
  ASSERT_EQ(blocks.size(), 3u);
  // 3000 bytes split into 2044 + 956.
  EXPECT_EQ(BlockLength(blocks[1]), 2044u);
  EXPECT_EQ(BlockLength(blocks[2]), 956u);
  EXPECT_EQ(Payload(blocks[1]) + Payload(blocks[2]), data);
  EXPECT_EQ(blocks[2][4 + 956], 0);  // zero fill behind the payload
  EXPECT_EQ(dev->TxHeld(), 0u);
}

TEST_F(SpiTest, PayloadAcrossTheRingEndGoesOutInOneBlock) {
  Open();
  ASSERT_TRUE(Exchange());
  {
    auto& sh = dev->Shared();
    std::lock_guard<std::mutex> lk(sh.lock);
    // Equal indexes leave the ring empty, 40 bytes before its end. Of the 100 bytes queued next,
    // 40 go before the end and 60 wrap to the start, yet they must leave as one payload.
    sh.tx.read = sh.tx.write = ByteRing::kSize - 40;
  }
  std::string data(100, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i);
  QueueTx(data);
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(Payload(fake.HostBlocks().back()), data);
}

TEST_F(SpiTest, ModuleBlockSetsInputLinesAndFillsTheReceiveRing) {
  Open();
  fake.QueueModuleBlock("", 0x20);
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(TakeRx(), "");
  // 0x20 turns DCD off while CTS and DSR stay on. The next block leaves that bit out and sets the
  // other three, and the picture reverses. The word is replaced by each block, not added to, while
  // the host's own RTS and DTR are kept.
  EXPECT_EQ(Lines(), kLineRts | kLineDtr | kLineCts | kLineDsr);

  const uint64_t gen = dev->Shared().rxGeneration;
  fake.QueueModuleBlock("\r\nOK\r\n", 0x10 | 0x40 | 0x80);
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(TakeRx(), "\r\nOK\r\n");
  EXPECT_EQ(Lines(), kLineRts | kLineDtr | kLineRi | kLineDcd);
  EXPECT_GT(dev->Shared().rxGeneration, gen);
}

TEST_F(SpiTest, OverlongModuleBlockIsDropped) {
  Open();
  ASSERT_TRUE(Exchange());
  const int lines = Lines();
  // The header claims 2045 bytes, one more than a block can carry. The flags 0xF0 would change the
  // input lines, so the unchanged line word shows that the header is dropped along with the data.
  fake.QueueModuleBlock(std::string(2044, 'x'), 0xF0, 2045);
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(TakeRx(), "");
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(dev->State(), CIMCSpi::kIdle0);
  fake.QueueModuleBlock("next", 0);
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(TakeRx(), "next");
}

TEST_F(SpiTest, NoExchangeWithoutRoomForAFullPayload) {
  Open();
  ASSERT_TRUE(Exchange());
  {
    auto& sh = dev->Shared();
    std::lock_guard<std::mutex> lk(sh.lock);
    // The bridge cannot know the length of the module's payload before the exchange, so it needs
    // room for the largest one, 2044. With 2043 free, neither the ready module nor the queued
    // bytes may start it.
    sh.rx.write = (sh.rx.read + ByteRing::kCapacity - 2043) & ByteRing::kMask;  // 2043 free
  }
  fake.moduleReady = true;
  QueueTx("AT\r");
  const size_t writes = fake.Writes().size();
  for (int i = 0; i < 10; ++i) dev->Cycle();
  EXPECT_EQ(fake.Writes().size(), writes);  // not even the ready pin is read
  EXPECT_EQ(fake.HostBlocks().size(), 1u);
  {
    auto& sh = dev->Shared();
    std::lock_guard<std::mutex> lk(sh.lock);
    sh.rx.CommitRead(1);  // the channel reads one byte: 2044 free
  }
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(Payload(fake.HostBlocks().back()), "AT\r");
}

TEST_F(SpiTest, ModuleReadyStartsAnExchangeWithNothingToSend) {
  // Settled first, so that a pending line change cannot be what starts the exchange.
  OpenSettled();
  fake.QueueModuleBlock("RING\r\n");  // raises the ready pin
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(BlockLength(fake.HostBlocks().back()), 0u);
  EXPECT_EQ(TakeRx(), "RING\r\n");
}

TEST_F(SpiTest, HeartbeatTogglesOncePerSecondOfClockTime) {
  Open();
  dev->Cycle();
  EXPECT_EQ(fake.HighPinHistory(), (std::vector<uint8_t>{0x00, 0x00}));  // set-up, then low
  for (int i = 0; i < 5; ++i) dev->Cycle();
  // 990 ms is short of the heartbeat period, so the pin history must not grow.
  clock.Advance(990);
  dev->Cycle();
  EXPECT_EQ(fake.HighPinHistory().size(), 2u);
  clock.Advance(CIMCSpi::kHeartbeatMs);
  dev->Cycle();
  clock.Advance(CIMCSpi::kHeartbeatMs);
  dev->Cycle();
  EXPECT_EQ(fake.HighPinHistory(), (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00}));
  // Each heartbeat is one 82 <pins> 03 write.
  EXPECT_EQ(fake.Writes().back(), (Bytes{0x82, 0x00, 0x03}));
}

TEST_F(SpiTest, SilentReadyPinGivesUpWithinItsBound) {
  Open();
  fake.readyNoAnswer = true;
  QueueTx("AT\r");
  dev->Cycle();  // decides to send, raises the request pin
  ASSERT_EQ(dev->State(), CIMCSpi::kHostRequest);
  const int purges = fake.Count("Purge");
  const uint64_t t0 = clock.NowMs();
  dev->Cycle();
  // The bridge stays in the request state and tries again on a later cycle, so the queued bytes
  // are not lost. The purge keeps a late answer from being taken for the next one.
  EXPECT_EQ(dev->State(), CIMCSpi::kHostRequest);
  EXPECT_GE(clock.NowMs() - t0, CIMCSpi::kReadyTimeoutMs);
  EXPECT_LT(clock.NowMs() - t0, CIMCSpi::kReadyTimeoutMs + 10);
  EXPECT_EQ(fake.Count("Purge"), purges + 1);
  // Once the pin answers, the exchange goes on with the queued bytes.
  fake.readyNoAnswer = false;
  fake.moduleReady = true;
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(Payload(fake.HostBlocks().back()), "AT\r");
}

TEST_F(SpiTest, ShortWritesAndReadsCompleteOverSeveralCycles) {
  Open();
  // The 2051-byte command needs at least three writes (700 + 700 + 651) and the 2048-byte answer
  // at least seven reads (6 x 300 + 248), so the bridge has to remember its position between
  // calls.
  fake.maxWriteChunk = 700;
  fake.maxReadChunk = 300;
  QueueTx("AT+CSQ\r");
  fake.QueueModuleBlock("+CSQ: 20,99\r\n");
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(Payload(fake.HostBlocks().back()), "AT+CSQ\r");
  EXPECT_EQ(TakeRx(), "+CSQ: 20,99\r\n");
}

TEST_F(SpiTest, FailedWriteKeepsThePayloadAndPurgesTheChip) {
  Open();
  ASSERT_TRUE(Exchange());
  QueueTx("ATI\r");
  fake.moduleReady = true;
  // With at most 1000 of the 2051 bytes per write, the sending is still unfinished after the first
  // one, which gives the fault below a place in the middle of the block.
  fake.maxWriteChunk = 1000;
  for (int i = 0; i < 64 && dev->State() != CIMCSpi::kSend; ++i) dev->Cycle();
  dev->Cycle();  // first 1000 bytes in the chip
  ASSERT_EQ(dev->State(), CIMCSpi::kSend);
  fake.failWrites = 1;
  dev->Cycle();
  EXPECT_EQ(dev->State(), CIMCSpi::kIdle0);
  // The four bytes of "ATI\r" are still in the ring, so the next exchange sends them again from
  // the start.
  EXPECT_EQ(dev->TxHeld(), 4u);
  // The half command was purged: the next exchange is read in step.
  fake.maxWriteChunk = 0;
  fake.QueueModuleBlock("OK", 0);
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(Payload(fake.HostBlocks().back()), "ATI\r");
  EXPECT_EQ(TakeRx(), "OK");
  EXPECT_EQ(dev->TxHeld(), 0u);
}

TEST_F(SpiTest, FailedReadAbandonsAndTheRestOfTheBlockIsNotReadAsTheNextAnswer) {
  Open();
  ASSERT_TRUE(Exchange());
  // After the first 1000 bytes, 1048 of the 2048 are still waiting in the chip. Unless they are
  // discarded when the read fails, they would be taken for the head of the next block.
  fake.maxReadChunk = 1000;
  fake.QueueModuleBlock("lost", 0);
  QueueTx("A");
  for (int i = 0; i < 64 && dev->State() != CIMCSpi::kReceive; ++i) dev->Cycle();
  dev->Cycle();  // 1000 bytes of the answer in
  ASSERT_EQ(dev->State(), CIMCSpi::kReceive);
  fake.failReads = 1;
  dev->Cycle();
  EXPECT_EQ(dev->State(), CIMCSpi::kIdle0);
  fake.QueueModuleBlock("second", 0);
  ASSERT_TRUE(Exchange());
  EXPECT_EQ(TakeRx(), "second");
}

TEST_F(SpiTest, FlushDuringAnExchangeKeepsWhatIsWrittenAfterIt) {
  // A channel over the bridge, its thread off: the test runs the cycles.
  CIMCSpi* bridge = nullptr;
  // The raw pointer is taken before ownership passes to the channel; it is the only way for the
  // test to run the cycles.
  OverrideDeviceFactory(kChnlSpi, [&](const CChnlConfig& cfg) -> std::unique_ptr<CDevice> {
    auto d = std::make_unique<CIMCSpi>(cfg.ChnlPort, SpiOptions{&fake, &clock, false});
    bridge = d.get();
    return d;
  });
  CChnlConfig cfg;
  cfg.ChnlType = kChnlSpi;
  cfg.ChnlPort = "Dual RS232-HS A";
  CAtChannel ch(cfg, &clock);
  // The override is needed only while the channel is built. Removing it before the first assertion
  // keeps it from reaching other tests if this one ends early.
  OverrideDeviceFactory(kChnlSpi, {});
  ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
  dev = bridge;  // owned by the channel
  ASSERT_TRUE(Exchange());
  ASSERT_EQ(ch.Write(std::string(100, 'x')), 100);
  fake.moduleReady = true;
  for (int i = 0; i < 64 && dev->State() != CIMCSpi::kSend; ++i) dev->Cycle();
  ASSERT_EQ(dev->State(), CIMCSpi::kSend);
  EXPECT_FALSE(ch.TxFlush());
  // Written after the flush: not part of the block in flight.
  ASSERT_EQ(ch.Write("NEW"), 3);
  ASSERT_TRUE(Exchange());
  // Only "NEW" may be held. If the end of the exchange still took its 100 bytes off the ring after
  // the flush had emptied it, "NEW" would go with them.
  EXPECT_EQ(ch.TxFree(), static_cast<int>(ByteRing::kCapacity) - 3)
      << "bytes written after the flush were dropped";
}

// The bridge behind a real channel, with its own thread, as Connect uses it.
TEST(SpiChannelTest, ChannelOnTheBridgeTalksToTheModule) {
  FakeClock deviceClock;  // the device's pauses take no real time
  FakeFtdi fake;
  // Called with the payload of the host's blocks, including empty ones sent for line changes.
  // Those must get an empty answer, or stray ERROR texts would mix with the real replies.
  fake.module = [](const std::string& cmd) -> std::string {
    if (cmd == "ATE1\r") return "ATE1\r\r\nOK\r\n";
    return cmd.empty() ? "" : "\r\nERROR\r\n";
  };
  OverrideDeviceFactory(kChnlSpi, [&](const CChnlConfig& cfg) -> std::unique_ptr<CDevice> {
    return std::make_unique<CIMCSpi>(cfg.ChnlPort, SpiOptions{&fake, &deviceClock, true});
  });
  CChnlConfig cfg;
  cfg.ChnlType = kChnlSpi;
  cfg.ChnlPort = "Dual RS232-HS A";
  {
    // The inner scope destroys the channel, and the bridge with its thread, before the fake's
    // records are read below.
    CAtChannel ch(cfg);
    ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
    // False is the good result here, as with GetCts further down, which returns false and delivers
    // the line state.
    EXPECT_FALSE(ch.SetRts(true));
    EXPECT_FALSE(ch.SetDtr(true));
    ASSERT_EQ(ch.Write("ATE1\r"), 5);
    bool error = false;
    int at = ch.WaitForEither("OK", "ERROR", 5000, &error);
    ASSERT_GE(at, 0);
    EXPECT_FALSE(error);
    std::string got;
    // Waiting for "OK" does not take bytes out of the channel: the whole answer, echo included, is
    // still there to be read.
    ch.Read(got, 1024);
    EXPECT_EQ(got, "ATE1\r\r\nOK\r\n");
    int cts = 0;
    EXPECT_FALSE(ch.GetCts(&cts));
    EXPECT_EQ(cts, 1);
    std::string speed = "x";
    ch.GetSpeed(speed);
    EXPECT_EQ(speed, "");
    // Switched off before the command is written, so the block carrying "AT+X\r" must already show
    // the new line state.
    EXPECT_FALSE(ch.SetRts(false));
    ASSERT_EQ(ch.Write("AT+X\r"), 5);
    ASSERT_GE(ch.WaitFor("ERROR", 5000), 0);
  }
  OverrideDeviceFactory(kChnlSpi, {});
  EXPECT_FALSE(fake.IsOpen());
  auto blocks = fake.HostBlocks();
  ASSERT_FALSE(blocks.empty());
  bool sawCommandWithRtsOff = false;
  // Looks for the command by its payload, since the number of blocks depends on the thread's
  // timing. Exactly 0x40 in the flag byte means RTS off and DTR still on.
  for (const Bytes& b : blocks)
    if (Payload(b) == "AT+X\r") sawCommandWithRtsOff = b[3] == 0x40;
  EXPECT_TRUE(sawCommandWithRtsOff);
}

}  // namespace
