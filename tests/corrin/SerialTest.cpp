// The serial device: pure parsing tables, the modem-line and back-pressure
// logic over a fake port, and end to end over a pseudo-terminal against the
// simulated module.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "AtChannel.h"
#include "DeviceFactory.h"
#include "FakeClock.h"
#include "ModemSim.h"
#include "SimChannel.h"
#include "Serial.h"
#include "SerialPort.h"

namespace {

// ---- pure tables -----------------------------------------------------------

TEST(SerialParsing, FormatTable) {
  struct Case { const char* text; int parity; int data; int stop; bool ok; };
  const Case cases[] = {
      {"E71", kParityEven, 7, 1, true},  {"O82", kParityOdd, 8, 2, true},
      {"N8", kParityNone, 8, 1, true},   {"S81", kParitySpace, 8, 1, true},
      {"M72", kParityMark, 7, 2, true},  {"X", kParityNone, 8, 1, true},  // too short: N81
      {"", kParityNone, 8, 1, true},     {"Q51", kParityNone, 5, 1, true},
      {"N91", kParityNone, 9, 1, false}, {"E41", kParityEven, 4, 1, false},
      {"NA1", kParityNone, 'A' - '0', 1, false},
  };
  for (const Case& c : cases) {
    FormatSpec f = ParseFormat(c.text);
    EXPECT_EQ(f.parity, c.parity) << c.text;
    EXPECT_EQ(f.dataBits, c.data) << c.text;
    EXPECT_EQ(f.stopBits, c.stop) << c.text;
    EXPECT_EQ(f.ok, c.ok) << c.text;
  }
}

TEST(SerialParsing, SpeedTable) {
  struct Case { const char* text; uint32_t baud; };
  const Case cases[] = {{"abc", 0},          {"921600", 921600}, {"250000", 250000},
                        {"115200x", 115200}, {" 9600", 9600},    {"", 0},
                        {"0", 0},            {"99999999999", 0}, {"-5", 0}};
  for (const Case& c : cases) EXPECT_EQ(ParseSpeed(c.text), c.baud) << c.text;
}

TEST(SerialParsing, PortNamesFlowAndLineWord) {
  EXPECT_EQ(SerialPathFor("COM1"), "/dev/ttyS0");
  EXPECT_EQ(SerialPathFor("com12"), "/dev/ttyS11");
  EXPECT_EQ(SerialPathFor("ttyUSB2"), "/dev/ttyUSB2");
  EXPECT_EQ(SerialPathFor("/dev/pts/4"), "/dev/pts/4");
  EXPECT_EQ(SerialPathFor("COM0"), "/dev/COM0");

  EXPECT_TRUE(ParseFlow("H").ctsFlow);
  EXPECT_TRUE(ParseFlow("C").ctsFlow);
  EXPECT_FALSE(ParseFlow("C", /*withCtsLetter=*/false).ctsFlow);
  EXPECT_TRUE(ParseFlow("S").xonXoff);
  FlowSpec none = ParseFlow("N");
  EXPECT_FALSE(none.ctsFlow || none.xonXoff);

  EXPECT_EQ(LineWordFromModem(kTiocmCts | kTiocmDsr | kTiocmCar | kTiocmRng | kTiocmRts), 60);
  EXPECT_EQ(LineWordFromModem(kTiocmCar), kLineDcd);
  EXPECT_EQ(LineWordFromModem(0), 0);
}

// ---- fake port -------------------------------------------------------------

// A port whose data path is a socket pair (so poll() works) and whose
// settings and modem lines live in memory with scripted failures. Its data
// path answers as a raw terminal with VMIN=0 VTIME=0 does: a read with
// nothing waiting returns 0, and a write to a hung-up line fails with EIO.
class FakePort : public ISerialPort {
 public:
  struct Shared {
    std::mutex mu;
    PortState state;
    int setStateCalls = 0;
    bool failGet = false, failSet = false, failRts = false, failDtr = false;
    bool modemNotTty = false;
    bool countersNotTty = true;
    PortCounters counters;
    int modem = 0;
    std::vector<std::pair<int, bool>> modemCalls;
    int reads = 0;
    int failWrites = 0;  // the next writes fail outright with EIO
    int peer = -1;  // the module's end
  };
  explicit FakePort(Shared* s) : m_s(s) {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, sv);
    m_fd = sv[0];
    s->peer = sv[1];
  }
  ~FakePort() override { close(m_fd); }
  int Fd() const override { return m_fd; }
  bool GetState(PortState& st) override {
    std::lock_guard<std::mutex> lk(m_s->mu);
    if (m_s->failGet) return errno = EIO, false;
    st = m_s->state;
    return true;
  }
  bool SetState(const PortState& st) override {
    std::lock_guard<std::mutex> lk(m_s->mu);
    ++m_s->setStateCalls;
    if (m_s->failSet) return errno = EIO, false;
    uint32_t keep = m_s->state.baud;
    m_s->state = st;
    if (st.baud == 0) m_s->state.baud = keep;
    return true;
  }
  bool MakeRaw() override { return true; }
  bool Purge() override { return true; }
  bool SetModem(int bits, bool on) override {
    std::lock_guard<std::mutex> lk(m_s->mu);
    m_s->modemCalls.emplace_back(bits, on);
    if ((bits == kTiocmRts && m_s->failRts) || (bits == kTiocmDtr && m_s->failDtr))
      return errno = EIO, false;
    return true;
  }
  bool GetModem(int* bits) override {
    std::lock_guard<std::mutex> lk(m_s->mu);
    if (m_s->modemNotTty) return errno = ENOTTY, false;
    *bits = m_s->modem;
    return true;
  }
  bool GetCounters(PortCounters& c) override {
    std::lock_guard<std::mutex> lk(m_s->mu);
    if (m_s->countersNotTty) return errno = ENOTTY, false;
    c = m_s->counters;
    return true;
  }
  int OutQueued() override { return 0; }
  ssize_t Read(char* b, size_t n) override {
    { std::lock_guard<std::mutex> lk(m_s->mu); ++m_s->reads; }
    ssize_t r = read(m_fd, b, n);
    if (r < 0 && errno == EAGAIN) return 0;  // raw terminal: empty is 0
    if (r == 0 && n > 0) return errno = EIO, -1;  // the other side closed: a hung-up terminal
    return r;
  }
  ssize_t Write(const char* b, size_t n) override {
    {
      std::lock_guard<std::mutex> lk(m_s->mu);
      if (m_s->failWrites > 0) {
        --m_s->failWrites;
        errno = EIO;
        return -1;
      }
    }
    ssize_t r = send(m_fd, b, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EPIPE) errno = EIO;  // as a hung-up terminal answers
    return r;
  }

 private:
  Shared* m_s;
  int m_fd;
};

struct FakeSerial {
  explicit FakeSerial(const SerialProfile& profile = SerialProfile::Serial(),
                      bool withCounters = false) {
    port.countersNotTty = !withCounters;
    CSerial::Options o;
    o.startThread = false;
    o.clock = &clock;
    o.opener = [this](const std::string& path) {
      openedPath = path;
      return std::make_unique<FakePort>(&port);
    };
    dev = std::make_unique<CSerial>(profile, "ttyFAKE0", 32768, o);
  }
  ~FakeSerial() {
    dev.reset();
    if (port.peer >= 0) close(port.peer);
  }
  FakeClock clock;
  FakePort::Shared port;
  std::string openedPath;
  std::unique_ptr<CSerial> dev;
};

// Queues bytes to send as the channel's Write does.
void QueueTx(CSerial& dev, const std::string& bytes) {
  {
    std::lock_guard<std::mutex> lk(dev.Shared().lock);
    dev.Shared().tx.Put(bytes.data(), static_cast<uint32_t>(bytes.size()));
  }
  dev.NotifyTxQueued();
}

// What reached the module's end so far.
std::string PeerRead(const FakeSerial& f) {
  std::string got;
  char buf[4096];
  ssize_t n;
  while ((n = recv(f.port.peer, buf, sizeof buf, MSG_DONTWAIT)) > 0)
    got.append(buf, static_cast<size_t>(n));
  return got;
}

TEST(SerialFakePort, OpenLeavesDefaultLineSettings) {
  FakeSerial f;
  ASSERT_TRUE(f.dev->IsInited()) << f.dev->ErrorText();
  EXPECT_EQ(f.openedPath, "/dev/ttyFAKE0");
  EXPECT_EQ(f.port.state.baud, 115200u);
  EXPECT_EQ(f.port.state.parity, kParityNone);
  EXPECT_EQ(f.port.state.dataBits, 8);
  EXPECT_EQ(f.port.state.stopBits, 1);
  EXPECT_TRUE(f.port.state.ctsFlow);
  std::string speed;
  f.dev->GetSpeed(speed);
  EXPECT_EQ(speed, "115200");

  FakeSerial usb(SerialProfile::Usb());
  ASSERT_TRUE(usb.dev->IsInited());
  EXPECT_EQ(usb.dev->Kind(), kDeviceUsb);
  EXPECT_FALSE(usb.port.state.ctsFlow);  // no flow setting at open
  EXPECT_EQ(usb.dev->SetFlow("C"), 0);
  EXPECT_FALSE(usb.port.state.ctsFlow);  // "C" is no flow on the USB port
}

TEST(SerialFakePort, SettingsAndTheirRefusals) {
  FakeSerial f;
  ASSERT_TRUE(f.dev->IsInited());
  int calls = f.port.setStateCalls;
  // Speed 0 never reaches the port (it would drop the line).
  for (const char* bad : {"0", "abc", ""}) {
    EXPECT_EQ(f.dev->SetSpeed(bad), -2) << bad;
    EXPECT_EQ(f.dev->ErrorText(), " - Can not SetCommState -5");
  }
  EXPECT_EQ(f.port.setStateCalls, calls);
  EXPECT_EQ(f.port.state.baud, 115200u);

  EXPECT_EQ(f.dev->SetFormat("S72"), 0);
  EXPECT_EQ(f.port.state.parity, kParitySpace);
  EXPECT_EQ(f.port.state.dataBits, 7);
  EXPECT_EQ(f.port.state.stopBits, 2);
  EXPECT_EQ(f.port.state.baud, 115200u);  // format keeps the rate
  EXPECT_EQ(f.dev->SetFormat("N91"), -2);
  EXPECT_EQ(f.dev->ErrorText(), " - Can not SetCommState -9");
  EXPECT_EQ(f.port.state.dataBits, 7);

  EXPECT_EQ(f.dev->SetFlow("S"), 0);
  EXPECT_TRUE(f.port.state.xonXoff);
  EXPECT_FALSE(f.port.state.ctsFlow);
  EXPECT_EQ(f.port.state.xonChar, 0x11);
  EXPECT_EQ(f.port.state.xoffChar, 0x13);

  f.port.failGet = true;
  EXPECT_EQ(f.dev->SetSpeed("9600"), -1);
  EXPECT_EQ(f.dev->ErrorText(), " - Can not GetCommState -4");
  EXPECT_EQ(f.dev->SetFlow("H"), -1);
  EXPECT_EQ(f.dev->ErrorText(), " - Can not GetCommState -12");
  f.port.failGet = false;
  f.port.failSet = true;
  EXPECT_EQ(f.dev->SetSpeed("9600"), -2);
  EXPECT_EQ(f.dev->ErrorText(), " - Can not SetCommState -5");
}

TEST(SerialFakePort, FailedFirstSettingLeavesDeviceClosed) {
  FakePort::Shared port;
  port.failSet = true;
  CSerial::Options o;
  o.startThread = false;
  o.opener = [&](const std::string&) { return std::make_unique<FakePort>(&port); };
  CSerial dev(SerialProfile::Serial(), "ttyX", 32768, o);
  EXPECT_FALSE(dev.IsInited());
  EXPECT_EQ(dev.ErrorText(), " - Can not set speed - dwError[0x00000005]");  // EIO
  close(port.peer);
}

TEST(SerialFakePort, SetLinesStopsAtFailedRtsAndKeepsTheBits) {
  FakeSerial f;
  f.port.failRts = true;
  EXPECT_EQ(f.dev->SetLines(3), -2);
  ASSERT_EQ(f.port.modemCalls.size(), 1u);  // DTR was not tried
  EXPECT_EQ(f.port.modemCalls[0], std::make_pair(int{kTiocmRts}, true));
  int word = 0;
  f.dev->GetLineStatus(&word);
  EXPECT_EQ(word & 3, 3);

  f.port.failRts = false;
  f.port.failDtr = true;
  f.port.modemCalls.clear();
  EXPECT_EQ(f.dev->ClearLines(3), -3);
  EXPECT_EQ(f.port.modemCalls.size(), 2u);
  f.dev->GetLineStatus(&word);
  EXPECT_EQ(word & 3, 0);

  // A speed change raises the lines that are set again.
  f.port.failDtr = false;
  f.dev->SetLines(kLineDtr);
  f.port.modemCalls.clear();
  EXPECT_EQ(f.dev->SetSpeed("9600"), 0);
  ASSERT_EQ(f.port.modemCalls.size(), 1u);
  EXPECT_EQ(f.port.modemCalls[0], std::make_pair(int{kTiocmDtr}, true));
}

TEST(SerialFakePort, LineWordFollowsModemStatusUntilThePortHasNone) {
  FakeSerial f;
  f.dev->SetLines(kLineRts);
  f.port.modem = kTiocmCts | kTiocmCar;
  f.dev->IoCycle(0);
  int word = 0;
  f.dev->GetLineStatus(&word);
  EXPECT_EQ(word, kLineRts | kLineCts | kLineDcd);

  f.port.modem = kTiocmDsr | kTiocmRng;
  f.dev->IoCycle(0);  // not due yet: the word stays
  f.dev->GetLineStatus(&word);
  EXPECT_EQ(word, kLineRts | kLineCts | kLineDcd);
  f.clock.Advance(20);
  f.dev->IoCycle(0);
  f.dev->GetLineStatus(&word);
  EXPECT_EQ(word, kLineRts | kLineDsr | kLineRi);
  EXPECT_EQ(f.dev->IdleTimeoutMs(), 20);

  f.port.modemNotTty = true;  // like a pseudo-terminal
  f.clock.Advance(20);
  f.dev->IoCycle(0);
  EXPECT_FALSE(f.dev->HasModemLines());
  EXPECT_EQ(f.dev->IdleTimeoutMs(), 1000);  // no more polling
}

TEST(SerialFakePort, FullReceiveRingLeavesBytesInThePort) {
  FakeSerial f;
  auto& sh = f.dev->Shared();
  {
    std::lock_guard<std::mutex> lk(sh.lock);
    sh.rx.write = ByteRing::kCapacity - 10;  // ten bytes of room
  }
  std::string sent(100, '\0');
  for (int i = 0; i < 100; ++i) sent[i] = static_cast<char>(i);
  ASSERT_EQ(write(f.port.peer, sent.data(), sent.size()), 100);
  f.dev->IoCycle(0);
  EXPECT_EQ(f.dev->RxFree(), 0u);
  int reads = f.port.reads;
  f.dev->IoCycle(0);  // nothing to read into: the port is not even read
  EXPECT_EQ(f.port.reads, reads);

  std::string got(ByteRing::kCapacity, '\0');
  {
    std::lock_guard<std::mutex> lk(sh.lock);
    sh.rx.Get(got.data(), sh.rx.Held());
  }
  EXPECT_EQ(got.substr(got.size() - 10), sent.substr(0, 10));
  f.dev->IoCycle(0);
  std::lock_guard<std::mutex> lk(sh.lock);
  ASSERT_EQ(sh.rx.Held(), 90u);
  std::string rest(90, '\0');
  sh.rx.Get(rest.data(), 90);
  EXPECT_EQ(rest, sent.substr(10));
}

TEST(SerialFakePort, TransmitAcrossRingEndRatesAndLineErrors) {
  FakeSerial f(SerialProfile::Serial(), /*withCounters=*/true);
  auto& sh = f.dev->Shared();
  {
    std::lock_guard<std::mutex> lk(sh.lock);
    sh.tx.read = sh.tx.write = ByteRing::kSize - 40;
  }
  std::string sent(100, '\0');
  for (int i = 0; i < 100; ++i) sent[i] = static_cast<char>(i + 1);
  {
    std::lock_guard<std::mutex> lk(sh.lock);
    sh.tx.Put(sent.data(), 100);
  }
  f.dev->IoCycle(0);
  std::string got(200, '\0');
  ssize_t n = read(f.port.peer, got.data(), got.size());
  ASSERT_EQ(n, 100);
  got.resize(100);
  EXPECT_EQ(got, sent);
  EXPECT_EQ(f.dev->TxHeld(), 0u);

  // 900 bytes back within one slot of 125 ms: 1000 * 1000 / 126 per
  // second in that slot, averaged over eight slots.
  std::string back(900, 'r');
  ASSERT_EQ(write(f.port.peer, back.data(), back.size()), 900);
  f.dev->IoCycle(0);
  f.clock.Advance(126);
  f.dev->IoCycle(0);
  int tx = -1, rx = -1;
  EXPECT_EQ(f.dev->GetRates(&tx, &rx), 0);
  EXPECT_EQ(tx, 100 * 1000 / 126 / 8);
  EXPECT_EQ(rx, 900 * 1000 / 126 / 8);

  // Line errors the driver counts become thread error bits.
  f.port.counters.overrun = 2;
  f.port.counters.brk = 1;
  f.clock.Advance(20);
  f.dev->IoCycle(0);
  std::lock_guard<std::mutex> lk(sh.lock);
  EXPECT_EQ(sh.threadErrorCode, kErrOverrun | kErrBreak);
  EXPECT_EQ(sh.threadErrorLine, 636);
}

// The serial device and its USB profile share the I/O cycle.
const SerialProfile* const kProfiles[] = {&SerialProfile::Serial(), &SerialProfile::Usb()};

TEST(SerialFakePort, EmptyReadAfterFillingTheRingEndIsNoHangUp) {
  for (const SerialProfile* profile : kProfiles) {
    SCOPED_TRACE(profile->source);
    FakeSerial f(*profile);
    auto& sh = f.dev->Shared();
    {
      std::lock_guard<std::mutex> lk(sh.lock);
      sh.rx.read = sh.rx.write = ByteRing::kSize - 4;  // four bytes up to the ring end
    }
    ASSERT_EQ(write(f.port.peer, "OK\r\n", 4), 4);
    const int reads = f.port.reads;
    f.dev->IoCycle(0);
    // The read that filled the ring end was followed by one that found
    // nothing: the port is merely empty.
    EXPECT_GE(f.port.reads - reads, 2);
    {
      std::lock_guard<std::mutex> lk(sh.lock);
      EXPECT_EQ(sh.rx.Held(), 4u);
      EXPECT_EQ(sh.threadErrorCode, 0);
    }
    EXPECT_EQ(f.dev->BackoffUntilMs(), 0u);
    EXPECT_EQ(f.dev->PortLostReason(), "");
    QueueTx(*f.dev, "AT+CSQ\r");
    f.dev->IoCycle(0);
    EXPECT_EQ(PeerRead(f), "AT+CSQ\r");
  }
}

TEST(SerialFakePort, FailedWriteGoesOutOnTheCycleAfterTheBackOff) {
  struct Case {
    const SerialProfile* profile;
    int line;
  };
  for (const Case& c : {Case{kProfiles[0], 618}, Case{kProfiles[1], 700}}) {
    SCOPED_TRACE(c.profile->source);
    FakeSerial f(*c.profile);
    auto& sh = f.dev->Shared();
    f.port.failWrites = 1;
    QueueTx(*f.dev, "AT\r");
    f.dev->IoCycle(0);
    EXPECT_EQ(PeerRead(f), "");
    {
      std::lock_guard<std::mutex> lk(sh.lock);
      EXPECT_EQ(sh.threadErrorCode, kErrIo);
      EXPECT_EQ(sh.threadErrorLine, c.line);
    }
    // EIO on a terminal means the line is gone: the channel is told why.
    EXPECT_EQ(f.dev->PortLostReason(), "Input/output error");
    ASSERT_EQ(f.dev->BackoffUntilMs(), f.clock.NowMs() + 10);
    f.dev->IoCycle(0);  // within the back-off the port is left alone
    EXPECT_EQ(PeerRead(f), "");
    f.clock.Advance(10);
    f.dev->IoCycle(0);
    EXPECT_EQ(PeerRead(f), "AT\r");
    EXPECT_EQ(f.dev->BackoffUntilMs(), 0u);  // the write ended the episode
    QueueTx(*f.dev, "ATI\r");
    f.dev->IoCycle(0);
    EXPECT_EQ(PeerRead(f), "ATI\r");
  }
}

TEST(SerialFakePort, HangUpWithNothingWaitingIsAHangUpNotAnIoError) {
  // The read that follows the hang-up fails with EIO, as on a pseudo-terminal
  // whose other side closed or a USB adapter pulled out.
  FakeSerial f;
  close(f.port.peer);
  f.port.peer = -1;
  f.dev->IoCycle(0);
  EXPECT_NE(f.dev->PortLostReason().find("hung up"), std::string::npos)
      << f.dev->PortLostReason();
}

TEST(SerialFakePort, HangUpIsRecordedOnceAndBacksOff) {
  FakeSerial f;
  ASSERT_EQ(write(f.port.peer, "bye\r\n", 5), 5);
  close(f.port.peer);
  f.port.peer = -1;
  f.dev->IoCycle(0);
  EXPECT_NE(f.dev->PortLostReason().find("hung up"), std::string::npos)
      << f.dev->PortLostReason();
  {
    std::lock_guard<std::mutex> lk(f.dev->Shared().lock);
    // The last words before the hang-up are kept.
    EXPECT_EQ(f.dev->Shared().rx.Held(), 5u);
    EXPECT_EQ(f.dev->Shared().threadErrorCode, kErrIo);
    EXPECT_EQ(f.dev->Shared().threadErrorSource, "Corrin\\Serial");
    f.dev->Shared().threadErrorCode = 0;
  }
  const uint64_t until = f.dev->BackoffUntilMs();
  EXPECT_GT(until, 0u);
  int reads = f.port.reads;
  // Within the back-off the port is left alone.
  f.dev->IoCycle(0);
  EXPECT_EQ(f.port.reads, reads);
  // Later attempts fail again without a second record, and wait longer:
  // 10 ms, then 20, 40, ... up to 1 s.
  uint64_t step = until - f.clock.NowMs();
  EXPECT_EQ(step, 10u);
  for (uint64_t expected : {20u, 40u, 80u}) {
    f.clock.Advance(step);
    f.dev->IoCycle(0);
    step = f.dev->BackoffUntilMs() - f.clock.NowMs();
    EXPECT_EQ(step, expected);
  }
  std::lock_guard<std::mutex> lk(f.dev->Shared().lock);
  EXPECT_EQ(f.dev->Shared().threadErrorCode, 0);
}

// ---- over a pseudo-terminal ------------------------------------------------

struct RecordingSink : ILogSink {
  std::mutex mu;
  std::string errors;
  int Write(LogKind kind, const std::string&, const std::string& text) override {
    std::lock_guard<std::mutex> lk(mu);
    if (kind == LogKind::Error) errors += text + "\n";
    return 1;
  }
  std::string Errors() {
    std::lock_guard<std::mutex> lk(mu);
    return errors;
  }
};

class SerialPty : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.Start()); }
  modemsim::ModemSim sim;
};

// Keeps the serial device a channel builds within reach of the test.
struct CapturedSerial {
  CapturedSerial() {
    OverrideDeviceFactory(kChnlSerial, [this](const CChnlConfig& cfg) {
      auto d = std::make_unique<CSerial>(cfg.ChnlPort, cfg.SerialBufferSize);
      dev = d.get();
      return d;
    });
  }
  ~CapturedSerial() { OverrideDeviceFactory(kChnlSerial, {}); }
  CSerial* dev = nullptr;
};

// Milliseconds of CPU the device's I/O thread used in one second of wall
// time; negative when the thread's clock cannot be read.
double IoThreadCpuMsOverASecond(CSerial& dev) {
  clockid_t cid;
  if (pthread_getcpuclockid(dev.IoThreadHandle(), &cid) != 0) return -1;
  timespec a{}, b{};
  if (clock_gettime(cid, &a) != 0) return -1;
  std::this_thread::sleep_for(std::chrono::seconds(1));
  if (clock_gettime(cid, &b) != 0) return -1;
  return (b.tv_sec - a.tv_sec) * 1e3 + (b.tv_nsec - a.tv_nsec) / 1e6;
}

// An answer that ends exactly at the receive ring's end is followed by a
// read that finds the port empty (0 from a raw terminal). The link must go
// on working, with no error, and the I/O thread must go back to sleep.
TEST_F(SerialPty, AnswerEndingAtTheRingEndLeavesTheLinkWorkingAndTheThreadIdle) {
  RecordingSink sink;
  SetLogSink(&sink);
  CapturedSerial captured;
  {
    CAtChannel ch(SimPortConfig(sim.SlavePath()));
    ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
    ASSERT_NE(captured.dev, nullptr);
    const size_t first = ByteRing::kSize - 4;
    sim.Inject(std::string(first, 'x'));
    ASSERT_EQ(ReadFromChannel(ch, first).size(), first);
    sim.Inject("OK\r\n");
    ASSERT_GE(ch.WaitFor("OK\r\n", 5000), 0);
    std::string ok;
    ch.Read(ok, 16);
    EXPECT_EQ(ok, "OK\r\n");

    sim.SetAnswer("AT+CSQ", "+CSQ: 17,99");
    EXPECT_EQ(ch.Write("AT+CSQ\r"), 7);
    EXPECT_TRUE(sim.WaitForReceived("AT+CSQ\r", 5000));
    EXPECT_GE(ch.WaitFor("+CSQ: 17,99\r\n\r\nOK\r\n", 5000), 0);
    EXPECT_TRUE(ch.IsOpen());

    // A quiet line costs the thread next to nothing (it used to spin a core).
    const double cpuMs = IoThreadCpuMsOverASecond(*captured.dev);
    EXPECT_GE(cpuMs, 0);
    EXPECT_LT(cpuMs, 100) << "the I/O thread keeps running on a quiet line";
  }
  SetLogSink(nullptr);
  EXPECT_EQ(sink.Errors(), "");
}

TEST_F(SerialPty, AtReachesTheModuleAndOkIsFound) {
  CAtChannel ch(SimPortConfig(sim.SlavePath()));
  ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
  EXPECT_EQ(ch.Write("AT\r"), 3);
  EXPECT_GE(ch.WaitFor("OK", 5000), 0);
  EXPECT_TRUE(sim.WaitForReceived("AT\r", 5000));
  std::string answer;
  ch.Read(answer, 1024);
  EXPECT_EQ(answer, "AT\r\r\nOK\r\n");

  // A pseudo-terminal has no modem lines: line calls fail, the rest works.
  EXPECT_TRUE(ch.SetRts(true));
  int cts = -1;
  EXPECT_FALSE(ch.GetCts(&cts));
  EXPECT_EQ(cts, 0);
  EXPECT_FALSE(ch.Configure("250000", "E71", "S")) << ch.GetLastDeviceError();  // no B-constant
  std::string speed;
  ch.GetSpeed(speed);
  EXPECT_EQ(speed, "250000");
  EXPECT_EQ(ch.Write("AT+CGMI\r"), 8);
  EXPECT_GE(ch.WaitFor("\r\nOK\r\n", 5000), 0);
  ch.Read(answer, 1024);
  EXPECT_EQ(answer, "AT+CGMI\r\r\nZarel\r\n\r\nOK\r\n");
}

TEST_F(SerialPty, MegabyteAnswerArrivesCompleteAndInOrder) {
  std::string big(1 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('A' + (i * 7 + i / 251) % 26);
  modemsim::Reply r;
  r.lines = {big};
  sim.SetAnswer("AT+BIG", r);
  CAtChannel ch(SimPortConfig(sim.SlavePath()));
  ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
  ch.Write("AT+BIG\r");
  const std::string expected = "AT+BIG\r\r\n" + big + "\r\n\r\nOK\r\n";
  std::string got = ReadFromChannel(ch, expected.size());
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST_F(SerialPty, ModuleClosingMidAnswerGivesAnErrorNotAHang) {
  RecordingSink sink;
  SetLogSink(&sink);
  {
    CAtChannel ch(SimPortConfig(sim.SlavePath()));
    ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
    sim.SetAnswer("AT+PART", modemsim::Reply::Silent());
    ch.Write("AT+PART\r");
    ASSERT_TRUE(sim.WaitForReceived("AT+PART\r", 5000));
    sim.Inject("\r\n+PART: half");
    ASSERT_GE(ch.WaitFor("half", 5000), 0);
    sim.CloseLine();
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (sink.Errors().find("ThreadError [") == std::string::npos &&
           std::chrono::steady_clock::now() < end)
      ch.WaitRx(100);  // the device signals its waiters when the port fails
    EXPECT_NE(sink.Errors().find("ThreadError [Corrin\\Serial line: 618 - Code: 0x00000400]"),
              std::string::npos)
        << sink.Errors();
    // The channel is closed and says why; what arrived can still be read.
    EXPECT_FALSE(ch.IsOpen());
    std::string reason;
    EXPECT_TRUE(ch.PortLost(&reason));
    EXPECT_NE(reason.find("hung up"), std::string::npos) << reason;
    EXPECT_EQ(ch.Write("AT\r"), -1);  // nothing is queued for a port that is gone
    std::string part;
    ch.Read(part, 1024);
    EXPECT_EQ(part, "AT+PART\r\r\n+PART: half");
  }
  SetLogSink(nullptr);
}

TEST(SerialParsing, OpenFailureReasons) {
  struct Case {
    int err;
    const char* reason;
  };
  const Case cases[] = {
      {EACCES, "Permission denied: add yourself to the dialout group"},
      {EBUSY, "Device or resource busy: another program has the port open"},
      {ENOENT, "No such file or directory"},
      {ENOTTY, "Not a terminal device, so no serial port"},
      {ENXIO, "No such device or address"},
      {0, "unknown reason"},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenFailureReason(c.err), c.reason) << c.err;
}

TEST_F(SerialPty, RefusedOpensNameThePortAndTheReason) {
  CAtChannel missing(SimPortConfig("/dev/does-not-exist-4711"));
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_EQ(missing.GetLastDeviceError(),
            " - Cannot open Communication Port /dev/does-not-exist-4711 - No such file or "
            "directory");
  EXPECT_EQ(missing.Write("AT\r"), -1);

  CAtChannel notATerminal(SimPortConfig("/dev/null"));
  EXPECT_EQ(notATerminal.GetLastDeviceError(),
            " - Cannot open Communication Port /dev/null - Not a terminal device, so no serial "
            "port");

  CAtChannel first(SimPortConfig(sim.SlavePath()));
  ASSERT_TRUE(first.IsOpen());
  CAtChannel second(SimPortConfig(sim.SlavePath()));
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.GetLastDeviceError(), " - Cannot open Communication Port " + sim.SlavePath() +
                                             " - Device or resource busy: another program has "
                                             "the port open");
  // The first user is not disturbed.
  first.Write("AT\r");
  EXPECT_GE(first.WaitFor("OK", 5000), 0);
}

TEST_F(SerialPty, UsbProfileWorksOverThePort) {
  CChnlConfig cfg = SimPortConfig(sim.SlavePath());
  cfg.ChnlType = kChnlUsb;
  CAtChannel ch(cfg);
  ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
  ch.Write("ATI4\r");
  EXPECT_GE(ch.WaitFor("HV910", 5000), 0);

  CChnlConfig missing = cfg;
  missing.ChnlPort = "/dev/does-not-exist-4711";
  CAtChannel none(missing);
  EXPECT_EQ(none.GetLastDeviceError(),
            " - Cannot open USB Port /dev/does-not-exist-4711 - No such file or directory");
}

}  // namespace
