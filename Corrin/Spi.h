#pragma once
// The FTDI USB-to-SPI bridge. The chip runs its MPSSE engine; one I/O thread
// exchanges 2048-byte blocks with the module (4-byte header with the payload
// length and line flags, up to 2044 payload bytes) under a request/ready pin
// handshake, and toggles a heartbeat pin once a second.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "Clock.h"
#include "Device.h"
#include "FtdiApi.h"

struct SpiOptions {
  IFtdiApi* api = nullptr;    // null: the process-wide FTDI layer
  IClock* clock = nullptr;    // null: the steady clock
  bool startThread = true;    // tests drive Cycle() themselves
};

class CIMCSpi final : public CDevice {
 public:
  static constexpr uint32_t kBlockSize = 2048;
  static constexpr uint32_t kMaxPayload = 2044;
  static constexpr uint32_t kExchangeSize = 3 + kBlockSize;
  static constexpr uint64_t kReadyTimeoutMs = 100;
  static constexpr uint64_t kAnswerTimeoutMs = 8000;
  static constexpr uint64_t kHeartbeatMs = 1000;
  static constexpr int kIdleSleepMs = 2;

  // Low pin byte bits.
  static constexpr uint8_t kPinReady = 0x10;
  static constexpr uint8_t kPinRequest = 0x20;

  enum State { kIdle0 = 0, kIdle = 1, kHostRequest = 2, kBuild = 3, kSend = 4, kReceive = 5 };

  explicit CIMCSpi(const std::string& description, SpiOptions opts = {});
  ~CIMCSpi() override;

  bool IsInited() override { return InitedFlag(); }
  int SetSpeed(const std::string&) override { return 0; }
  int GetSpeed(std::string& out) override { out.clear(); return 0; }
  int SetFormat(const std::string&) override { return 0; }
  int SetFlow(const std::string&) override { return 0; }
  int SetLines(int mask) override;
  int ClearLines(int mask) override;
  int GetLineStatus(int* word) override;

  // One pass of the I/O thread: one step of the exchange state machine, then
  // the heartbeat. True when there was nothing to do (the thread then sleeps
  // the idle time). Tests call it directly with the thread off.
  bool Cycle();
  int State() const { return m_state; }

 private:
  bool Open(const std::string& description);
  void ResetAndClose();
  void ThreadMain();
  bool StepState();
  void Heartbeat();
  void Abandon();
  // 0 done, -1 failed or short write.
  int SetRequestPin(bool high);
  // 0 with *ready set; -1 write failed, -2 status failed, -3 read failed,
  // -4 wrong count, -5 no answer in time.
  int ReadReadyPin(bool* ready);
  // 0 done, -1 unknown pin, -2 failed or short write.
  int SetHighPin(int pin, bool high);
  bool WriteAll(const void* bytes, uint32_t n, int* status, uint32_t* written);

  IFtdiApi* m_api;
  IClock* m_clock;
  FtdiHandle m_handle = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};

  // Thread-owned.
  uint8_t m_lowPins = 0;
  uint8_t m_highPins = 0;
  uint64_t m_nextHeartbeat = 0;
  uint8_t m_heartbeatState = 0;
  int m_state = kIdle0;
  std::array<uint8_t, kExchangeSize> m_buf{};
  uint32_t m_done = 0;      // bytes sent or received in the current state
  uint32_t m_payload = 0;   // payload length of the block being sent
  uint32_t m_txFlushesAtBuild = 0;
};
