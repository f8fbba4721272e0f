#pragma once
// A device with no port: tests put bytes into its receive ring, take what the
// channel queued for sending, and script the results of its operations.

#include <memory>
#include <string>
#include <string_view>

#include "AtChannel.h"
#include "Device.h"
#include "DeviceFactory.h"

class TestDevice : public CDevice {
 public:
  explicit TestDevice(int kind = kDeviceSerial) {
    SetKind(kind);
    SetInitedFlag(HasRings());
  }

  bool IsInited() override { return InitedFlag(); }
  int SetSpeed(const std::string& s) override;
  int GetSpeed(std::string& out) override;
  int SetFormat(const std::string& s) override;
  int SetFlow(const std::string& s) override;
  int SetLines(int mask) override;
  int ClearLines(int mask) override;
  int GetLineStatus(int* word) override;

  // Test side.
  void Receive(std::string_view bytes);
  std::string TakeSent();
  void SetLineWord(int word);
  // Places both receive indices at index (to put data across the ring end).
  void PlaceRx(uint32_t index);
  void FailWith(const std::string& message) { SetErrorText(message); SetInitedFlag(false); }
  // The inited flag the channel tests before every operation.
  void SetUsable(bool on) { SetInitedFlag(on); }
  // As the serial device does when its port hangs up.
  // As the serial device does: waiting callers wake and meet the loss.
  void LosePort(const std::string& reason) {
    MarkPortLost(reason);
    SignalRx();
  }

  int speedResult = 0, formatResult = 0, flowResult = 0;
  int linesResult = 0, lineStatusResult = 0;
  int speedCalls = 0, formatCalls = 0, flowCalls = 0, setLinesCalls = 0, clearLinesCalls = 0;
  std::string lastFormat, lastFlow;
};

// Puts a TestDevice behind a channel type for the life of this object.
class ScopedTestDevice {
 public:
  static constexpr int kType = 77;
  explicit ScopedTestDevice(int chnlType = kType, int kind = kDeviceSerial);
  ~ScopedTestDevice();
  // The device the last channel built; owned by that channel.
  TestDevice* device = nullptr;
  std::function<void(TestDevice&)> prepare;  // runs on each new device

 private:
  int m_type;
};

// A channel on a TestDevice with the given config changes.
struct TestChannel {
  explicit TestChannel(IClock* clock, std::function<void(CChnlConfig&)> edit = {},
                       std::function<void(TestDevice&)> prepare = {});
  ScopedTestDevice scope;
  std::unique_ptr<CAtChannel> channel;
  TestDevice& dev() { return *scope.device; }
  CAtChannel& ch() { return *channel; }
};
