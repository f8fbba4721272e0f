#pragma once
// File device (CDisk, kind 0): mode 0 replays a file as received data, mode 1
// records the bytes the channel sends. Its thread sleeps until the channel
// makes room or queues bytes, or the device stops.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "Device.h"

class CDisk final : public CDevice {
 public:
  struct Options {
    bool startThread = true;  // tests drive Cycle themselves when false
  };
  CDisk(const std::string& fileName, int mode) : CDisk(fileName, mode, Options()) {}
  CDisk(const std::string& fileName, int mode, Options options);
  ~CDisk() override;

  bool IsInited() override;
  int SetSpeed(const std::string&) override { return 0; }
  int SetFormat(const std::string&) override { return 0; }
  int SetFlow(const std::string&) override { return 0; }
  int SetLines(int mask) override;
  int ClearLines(int mask) override;
  int GetLineStatus(int* word) override;
  int WaitTxEmpty(int) override { return 0; }
  bool IsActive() override { return true; }
  int SetModuleLines(int bits) override;
  int ClearModuleLines(int bits) override;
  int GetModuleLines(int* bits) override;

  void NotifyTxQueued() override { Wake(); }
  void NotifyRxConsumed() override { Wake(); }

  // One pass: moves what it can between the file and the ring. Returns the
  // bytes moved.
  uint32_t Cycle();

 private:
  void ThreadMain();
  void Wake();

  int m_mode;
  int m_fd = -1;
  bool m_ready = false;  // under the device lock
  bool m_eof = false;
  std::thread m_thread;
  std::mutex m_wakeLock;
  std::condition_variable m_wakeCv;
  bool m_wake = false;
  bool m_stop = false;
};
