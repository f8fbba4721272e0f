#pragma once
// A device on the program's side of a pseudo-terminal, standing in for the
// serial device in the terminal's end-to-end test and benchmark: an I/O
// thread moves bytes between the pty and the device rings. A pty has no
// modem lines, so the line calls fail.

#include <atomic>
#include <string>
#include <thread>

#include "Device.h"

class PtyDevice final : public CDevice {
 public:
  explicit PtyDevice(const std::string& path);
  ~PtyDevice() override;
  bool IsInited() override { return m_fd >= 0; }
  int SetSpeed(const std::string& s) override {
    m_speedText = s;
    return 0;
  }
  int GetSpeed(std::string& out) override {
    out = m_speedText;
    return 0;
  }
  int SetFormat(const std::string&) override { return 0; }
  int SetFlow(const std::string&) override { return 0; }
  void NotifyTxQueued() override;
  void NotifyRxConsumed() override { NotifyTxQueued(); }

 private:
  void Run();
  int m_fd = -1;
  int m_wake = -1;  // eventfd
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// The module's side: a pty pair whose slave the channel opens by path.
struct PtyPair {
  PtyPair();
  ~PtyPair();
  int master = -1;
  std::string slavePath;
  // Registers PtyDevice for channel type kType while alive.
  static constexpr int kType = 78;

 private:
  int m_slave = -1;
};
