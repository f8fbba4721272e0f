#include "CmuxChnl.h"

CCmuxChnl::CCmuxChnl() {
  SetLines(kLineRts | kLineDtr);
  SetKind(kDeviceCmux);
  m_speedText = "115200";
  if (!HasRings()) return;
  // The channel uses the base flag; the device's own flag stays clear until
  // SetInited changes it.
  SetInitedFlag(true);
}

int CCmuxChnl::Start() {
  m_active = true;
  m_closing = false;
  return 0;
}

int CCmuxChnl::Stop() {
  m_active = false;
  return 0;
}

int CCmuxChnl::SetSpeed(const std::string& speed) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  m_speedText = speed.substr(0, 31);
  return 0;
}

int CCmuxChnl::GetSpeed(std::string& out) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  out = m_speedText;
  return 0;
}

int CCmuxChnl::SetLines(int mask) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState |= mask & 3;
  return 0;
}

int CCmuxChnl::ClearLines(int mask) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState &= ~(mask & 3);
  return 0;
}

int CCmuxChnl::GetLineStatus(int* word) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  if (word) *word = Shared().lineState;
  return 0;
}

int CCmuxChnl::SetInited(bool flag) {
  m_ownInited = flag;
  return 0;
}

bool CCmuxChnl::SetClosing() {
  m_closing = true;
  return false;
}

int CCmuxChnl::SetModuleLines(int bits) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState |= bits;
  return 0;
}

int CCmuxChnl::ClearModuleLines(int bits) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState &= ~bits;
  return 0;
}

int CCmuxChnl::GetModuleLines(int* bits) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  if (bits) *bits = Shared().lineState;
  return 0;
}
