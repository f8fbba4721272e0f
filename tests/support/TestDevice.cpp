#include "TestDevice.h"

int TestDevice::SetSpeed(const std::string& s) {
  ++speedCalls;
  if (speedResult >= 0) m_speedText = s;
  return speedResult;
}
int TestDevice::GetSpeed(std::string& out) {
  out = m_speedText;
  return 0;
}
int TestDevice::SetFormat(const std::string& s) {
  ++formatCalls;
  lastFormat = s;
  return formatResult;
}
int TestDevice::SetFlow(const std::string& s) {
  ++flowCalls;
  lastFlow = s;
  return flowResult;
}
int TestDevice::SetLines(int mask) {
  ++setLinesCalls;
  if (linesResult == 0) {
    std::lock_guard<std::mutex> lk(Shared().lock);
    Shared().lineState |= mask & 3;
  }
  return linesResult;
}
int TestDevice::ClearLines(int mask) {
  ++clearLinesCalls;
  if (linesResult == 0) {
    std::lock_guard<std::mutex> lk(Shared().lock);
    Shared().lineState &= ~(mask & 3);
  }
  return linesResult;
}
int TestDevice::GetLineStatus(int* word) {
  if (lineStatusResult != 0) return lineStatusResult;
  std::lock_guard<std::mutex> lk(Shared().lock);
  *word = Shared().lineState;
  return 0;
}

void TestDevice::Receive(std::string_view bytes) {
  RxPut(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string TestDevice::TakeSent() {
  std::string out(TxHeld(), '\0');
  out.resize(TxTake(out.data(), static_cast<uint32_t>(out.size())));
  return out;
}

void TestDevice::SetLineWord(int word) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState = word;
}

void TestDevice::PlaceRx(uint32_t index) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().rx.read = Shared().rx.write = Shared().rxLogged = index & ByteRing::kMask;
}

ScopedTestDevice::ScopedTestDevice(int chnlType, int kind) : m_type(chnlType) {
  OverrideDeviceFactory(chnlType, [this, kind](const CChnlConfig&) {
    auto d = std::make_unique<TestDevice>(kind);
    if (prepare) prepare(*d);
    device = d.get();
    return d;
  });
}

ScopedTestDevice::~ScopedTestDevice() { OverrideDeviceFactory(m_type, {}); }

TestChannel::TestChannel(IClock* clock, std::function<void(CChnlConfig&)> edit,
                         std::function<void(TestDevice&)> prepare) {
  scope.prepare = std::move(prepare);
  CChnlConfig cfg;
  cfg.ChnlType = ScopedTestDevice::kType;
  cfg.ChnlPort = "test";
  cfg.ChnlSpeed = "115200";
  cfg.ChnlFormat = "N81";
  cfg.ChnlFlow = "H";
  if (edit) edit(cfg);
  channel = std::make_unique<CAtChannel>(cfg, clock);
}
