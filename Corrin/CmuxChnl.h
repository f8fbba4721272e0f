#pragma once
// Placeholder for one channel of a 07.10 multiplexer (kind 4): no port, no
// thread. Bytes written stay in the transmit ring; nothing is ever received.

#include "Device.h"

class CCmuxChnl final : public CDevice {
 public:
  CCmuxChnl();

  int Start() override;
  int Stop() override;
  bool IsInited() override { return m_ownInited; }
  bool IsClosing() override { return m_closing; }
  int SetSpeed(const std::string& speed) override;
  int GetSpeed(std::string& out) override;
  int SetFormat(const std::string&) override { return 0; }
  int SetFlow(const std::string&) override { return 0; }
  int SetLines(int mask) override;
  int ClearLines(int mask) override;
  int GetLineStatus(int* word) override;
  int WaitTxEmpty(int) override { return 0; }
  int SetInited(bool flag) override;
  bool IsActive() override { return m_active; }
  bool SetClosing() override;
  int SetModuleLines(int bits) override;
  int ClearModuleLines(int bits) override;
  int GetModuleLines(int* bits) override;

 private:
  bool m_ownInited = false;  // answered by IsInited; only SetInited changes it
  bool m_active = false;
  bool m_closing = false;
};
