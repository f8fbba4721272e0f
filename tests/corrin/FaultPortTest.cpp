// The serial device over a port that fails as real ones do (FaultPort):
// short reads, EAGAIN and short writes lose and reorder nothing; EIO from
// a read or a write is the port gone, and the channel says so.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "AtChannel.h"
#include "DeviceFactory.h"
#include "FaultPort.h"
#include "ModemSim.h"
#include "SimChannel.h"
#include "Serial.h"

namespace {

// Serial channels built over FaultPort while it lives.
struct FaultySerial {
  explicit FaultySerial(FaultPlan plan) : control(std::make_shared<FaultControl>(plan)) {
    OverrideDeviceFactory(kChnlSerial, [c = control](const CChnlConfig& cfg) {
      CSerial::Options o;
      o.opener = [c](const std::string& path) -> std::unique_ptr<ISerialPort> {
        std::unique_ptr<ISerialPort> real = OpenPosixPort(path);
        if (!real) return nullptr;
        return std::make_unique<FaultPort>(std::move(real), c);
      };
      return std::make_unique<CSerial>(SerialProfile::Serial(), cfg.ChnlPort,
                                       cfg.SerialBufferSize, o);
    });
  }
  ~FaultySerial() { OverrideDeviceFactory(kChnlSerial, {}); }
  std::shared_ptr<FaultControl> control;
};

std::string Pattern(size_t n, int salt) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 97 + salt) % 26);
  return s;
}

// Equal, or where they part.
::testing::AssertionResult Same(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return ::testing::AssertionFailure() << "got " << got.size() << " bytes, want " << want.size()
                                       << "; they part at byte " << i;
}

TEST(SerialFaults, ShortReadsEagainAndShortWritesLoseNothing) {
  FaultPlan plan;
  plan.shortReadPpm = 400000;
  plan.writeEagainPpm = 300000;
  plan.shortWritePpm = 400000;
  plan.seed = 11;
  FaultySerial faulty(plan);
  modemsim::ModemSim sim;
  sim.UpdateState([](modemsim::SimState& s) { s.echo = false; });
  ASSERT_TRUE(sim.Start());
  CAtChannel ch(SimPortConfig(sim.SlavePath()));
  ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();

  // The module to the program, in many small slices.
  const std::string down = Pattern(200000, 3);
  sim.Stream(down, 4000000, 1);
  EXPECT_TRUE(Same(ReadFromChannel(ch, down.size(), 20000), down));

  // The program to the module, in writes the port takes in pieces or not
  // at all for a while. No CR: the module takes it as one long line.
  const std::string up = Pattern(200000, 5);
  for (size_t off = 0; off < up.size(); off += 5000)
    ASSERT_EQ(ch.Write(up.substr(off, 5000)), 5000);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (sim.Received().size() < up.size() && std::chrono::steady_clock::now() < end)
    sim.WaitForReceived("\x01", 20);  // nothing matches: a bounded pause
  EXPECT_TRUE(Same(sim.Received(), up));
  EXPECT_TRUE(ch.IsOpen());
  EXPECT_FALSE(ch.PortLost(nullptr));

  const FaultControl::Counts n = faulty.control->Faults();
  EXPECT_GT(n.shortReads, 0u);
  EXPECT_GT(n.writeEagain, 0u);
  EXPECT_GT(n.shortWrites, 0u);
  EXPECT_TRUE(Same(faulty.control->TakeRead(), down));
  EXPECT_TRUE(Same(faulty.control->TakeWritten(), up));
}

TEST(SerialFaults, EioFromReadOrWriteIsThePortGone) {
  struct Case {
    const char* what;
    bool read;
  };
  for (const Case c : {Case{"read", true}, Case{"write", false}}) {
    SCOPED_TRACE(c.what);
    FaultPlan plan;
    (c.read ? plan.readEioPpm : plan.writeEioPpm) = 1000000;
    FaultySerial faulty(plan);
    faulty.control->SetEnabled(false);  // the open itself goes through
    modemsim::ModemSim sim;
    ASSERT_TRUE(sim.Start());
    CAtChannel ch(SimPortConfig(sim.SlavePath()));
    ASSERT_TRUE(ch.IsOpen()) << ch.GetLastDeviceError();
    faulty.control->SetEnabled(true);
    if (c.read)
      sim.Inject("\r\nRING\r\n");
    else
      ch.Write("AT\r");
    std::string reason;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ch.PortLost(&reason) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(reason, "Input/output error");
    EXPECT_FALSE(ch.IsOpen());
    EXPECT_EQ(ch.Write("AT\r"), -1);
    const FaultControl::Counts n = faulty.control->Faults();
    EXPECT_EQ(c.read ? n.readEio : n.writeEio, 1u);
  }
}

}  // namespace
