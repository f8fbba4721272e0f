#include "FakeFtdi.h"

#include <algorithm>
#include <cstring>

using Lock = std::lock_guard<std::recursive_mutex>;

void FakeFtdi::QueueModuleBlock(const std::string& payload, uint8_t flags, int lengthField) {
  Lock lk(m_mu);
  Bytes b(2048, 0);
  uint32_t len = lengthField >= 0 ? static_cast<uint32_t>(lengthField) : payload.size();
  b[0] = static_cast<uint8_t>(len & 0xFF);
  b[1] = static_cast<uint8_t>((len >> 8) & 0x0F);
  b[3] = flags;
  std::memcpy(b.data() + 4, payload.data(), std::min<size_t>(payload.size(), 2044));
  m_moduleBlocks.push_back(std::move(b));
}

FakeFtdi::Bytes FakeFtdi::NextModuleBlock() {
  if (m_moduleBlocks.empty()) return Bytes(2048, 0);  // nothing to say, all lines on
  Bytes b = std::move(m_moduleBlocks.front());
  m_moduleBlocks.pop_front();
  return b;
}

std::vector<FakeFtdi::Bytes> FakeFtdi::Writes() { Lock lk(m_mu); return m_writes; }
std::vector<FakeFtdi::Bytes> FakeFtdi::HostBlocks() { Lock lk(m_mu); return m_hostBlocks; }
std::vector<std::pair<int, int>> FakeFtdi::BitModes() { Lock lk(m_mu); return m_bitModes; }
std::vector<uint8_t> FakeFtdi::HighPinHistory() { Lock lk(m_mu); return m_highHistory; }
bool FakeFtdi::IsOpen() { Lock lk(m_mu); return m_open; }
uint8_t FakeFtdi::LowPins() { Lock lk(m_mu); return m_lowPins; }
int FakeFtdi::Count(const std::string& call) {
  Lock lk(m_mu);
  auto it = m_calls.find(call);
  return it == m_calls.end() ? 0 : it->second;
}

int FakeFtdi::Enter(const std::string& call, FtdiHandle h) {
  ++m_calls[call];
  if (h != this || !m_open) return kFtInvalidHandle;
  auto it = failStatus.find(call);
  return it == failStatus.end() ? kFtOk : it->second;
}

int FakeFtdi::GetLibraryVersion(std::string* text) {
  Lock lk(m_mu);
  ++m_calls["GetLibraryVersion"];
  if (versionStatus == kFtOk) *text = versionText;
  return versionStatus;
}

int FakeFtdi::CreateDeviceInfoList(uint32_t* count) {
  Lock lk(m_mu);
  ++m_calls["CreateDeviceInfoList"];
  *count = countStatus == kFtOk ? static_cast<uint32_t>(devices.size()) : 0;
  return countStatus;
}

int FakeFtdi::GetDeviceInfoList(std::vector<std::string>* descriptions) {
  Lock lk(m_mu);
  ++m_calls["GetDeviceInfoList"];
  if (listStatus == kFtOk) *descriptions = devices;
  return listStatus;
}

int FakeFtdi::OpenEx(const std::string& description, FtdiHandle* handle) {
  Lock lk(m_mu);
  ++m_calls["OpenEx"];
  *handle = nullptr;
  if (auto it = failStatus.find("OpenEx"); it != failStatus.end()) return it->second;
  if (std::find(devices.begin(), devices.end(), description) == devices.end())
    return kFtDeviceNotFound;
  if (m_open) return kFtDeviceNotOpened;
  m_open = true;
  openedDescription = description;
  *handle = this;
  return kFtOk;
}

int FakeFtdi::Close(FtdiHandle h) {
  Lock lk(m_mu);
  int st = Enter("Close", h);
  if (st == kFtInvalidHandle) return st;
  m_open = false;
  m_cmd.clear();
  m_rx.clear();
  return st;
}

int FakeFtdi::ResetDevice(FtdiHandle h) {
  Lock lk(m_mu);
  return Enter("ResetDevice", h);
}

int FakeFtdi::GetQueueStatus(FtdiHandle h, uint32_t* rxBytes) {
  Lock lk(m_mu);
  *rxBytes = 0;
  int st = Enter("GetQueueStatus", h);
  if (st != kFtOk) return st;
  *rxBytes = static_cast<uint32_t>(m_rx.size());
  return kFtOk;
}

int FakeFtdi::Read(FtdiHandle h, void* buf, uint32_t n, uint32_t* got) {
  Lock lk(m_mu);
  *got = 0;
  int st = Enter("Read", h);
  if (st != kFtOk) return st;
  if (failReads > 0) {
    --failReads;
    return kFtIoError;
  }
  uint32_t k = std::min<uint32_t>(n, static_cast<uint32_t>(m_rx.size()));
  if (maxReadChunk) k = std::min(k, maxReadChunk);
  auto* out = static_cast<uint8_t*>(buf);
  for (uint32_t i = 0; i < k; ++i) {
    out[i] = m_rx.front();
    m_rx.pop_front();
  }
  *got = k;
  return kFtOk;
}

int FakeFtdi::Write(FtdiHandle h, const void* buf, uint32_t n, uint32_t* written) {
  Lock lk(m_mu);
  *written = 0;
  int st = Enter("Write", h);
  if (st != kFtOk) return st;
  if (failWrites > 0) {
    --failWrites;
    return kFtIoError;
  }
  if (failWriteOfSize && n == failWriteOfSize) return kFtIoError;
  uint32_t k = n;
  if (shortWriteOfSize && n == shortWriteOfSize) k = n - 1;
  if (maxWriteChunk) k = std::min(k, maxWriteChunk);
  const auto* in = static_cast<const uint8_t*>(buf);
  m_writes.emplace_back(in, in + k);
  m_cmd.insert(m_cmd.end(), in, in + k);
  *written = k;
  Interpret();
  return kFtOk;
}

void FakeFtdi::Interpret() {
  size_t i = 0;
  auto need = [&](size_t k) { return i + k <= m_cmd.size(); };
  while (i < m_cmd.size()) {
    const uint8_t op = m_cmd[i];
    if (op == 0x84 || op == 0x85) {
      m_loopback = op == 0x84;
      if (op == 0x84 && echoAfterLoopbackOn) m_rx.push_back(0x00);
      i += 1;
    } else if (op == 0x8A || op == 0x8B) {
      divideBy5 = op == 0x8B;
      i += 1;
    } else if (op == 0x80 || op == 0x82 || op == 0x86) {
      if (!need(3)) break;
      uint8_t a = m_cmd[i + 1], b = m_cmd[i + 2];
      if (op == 0x80) {
        m_lowPins = a;
        m_lowDirs = b;
      } else if (op == 0x82) {
        m_highPins = a;
        m_highDirs = b;
        m_highHistory.push_back(a);
      } else {
        clockDivisor = static_cast<uint16_t>(a | (b << 8));
      }
      i += 3;
    } else if (op == 0x81) {
      if (!readyNoAnswer) {
        bool ready = moduleReady || !m_moduleBlocks.empty() ||
                     (answerRequests && (m_lowPins & 0x20));
        m_rx.push_back(static_cast<uint8_t>((m_lowPins & ~0x10) | (ready ? 0x10 : 0)));
      }
      i += 1;
    } else if (op == 0x35) {
      if (!need(3)) break;
      size_t len = static_cast<size_t>(m_cmd[i + 1] | (m_cmd[i + 2] << 8)) + 1;
      if (!need(3 + len)) break;
      Bytes host(m_cmd.begin() + static_cast<long>(i + 3),
                 m_cmd.begin() + static_cast<long>(i + 3 + len));
      m_hostBlocks.push_back(host);
      Bytes answer = NextModuleBlock();
      answer.resize(len, 0);
      m_rx.insert(m_rx.end(), answer.begin(), answer.end());
      if (module && len >= 4) {
        uint32_t n = host[0] | ((host[1] & 0x0Fu) << 8);
        n = std::min<uint32_t>(n, static_cast<uint32_t>(len - 4));
        std::string reply = module(std::string(host.begin() + 4, host.begin() + 4 + n));
        for (size_t off = 0; off < reply.size(); off += 2044)
          QueueModuleBlock(reply.substr(off, 2044));
      }
      i += 3 + len;
    } else if (op == 0xAB) {
      if (!silentBadCommand) m_rx.insert(m_rx.end(), badCommandAnswer.begin(), badCommandAnswer.end());
      i += 1;
    } else {
      // The engine answers any command it does not know with 0xFA and the byte.
      m_rx.push_back(0xFA);
      m_rx.push_back(op);
      i += 1;
    }
  }
  m_cmd.erase(m_cmd.begin(), m_cmd.begin() + static_cast<long>(i));
}

int FakeFtdi::Purge(FtdiHandle h, uint32_t mask) {
  Lock lk(m_mu);
  int st = Enter("Purge", h);
  if (st != kFtOk) return st;
  if (mask & kFtPurgeRx) m_rx.clear();
  if (mask & kFtPurgeTx) m_cmd.clear();
  return kFtOk;
}

int FakeFtdi::SetUSBParameters(FtdiHandle h, uint32_t inSize, uint32_t outSize) {
  Lock lk(m_mu);
  int st = Enter("SetUSBParameters", h);
  if (st == kFtOk) usbIn = inSize, usbOut = outSize;
  return st;
}

int FakeFtdi::SetChars(FtdiHandle h, uint8_t, bool evOn, uint8_t, bool errOn) {
  Lock lk(m_mu);
  int st = Enter("SetChars", h);
  if (st == kFtOk) eventOn = evOn, errorOn = errOn;
  return st;
}

int FakeFtdi::SetTimeouts(FtdiHandle h, uint32_t readMs, uint32_t writeMs) {
  Lock lk(m_mu);
  int st = Enter("SetTimeouts", h);
  if (st == kFtOk) readTimeout = readMs, writeTimeout = writeMs;
  return st;
}

int FakeFtdi::SetLatencyTimer(FtdiHandle h, uint8_t ms) {
  Lock lk(m_mu);
  int st = Enter("SetLatencyTimer", h);
  if (st == kFtOk) latency = ms;
  return st;
}

int FakeFtdi::SetFlowControl(FtdiHandle h, uint16_t f, uint8_t, uint8_t) {
  Lock lk(m_mu);
  int st = Enter("SetFlowControl", h);
  if (st == kFtOk) flow = f;
  return st;
}

int FakeFtdi::SetBitMode(FtdiHandle h, uint8_t mask, uint8_t mode) {
  Lock lk(m_mu);
  int st = Enter("SetBitMode", h);
  if (st == kFtInvalidHandle) return st;
  m_bitModes.emplace_back(mask, mode);
  if (st == kFtOk && mode == kFtBitModeReset) {
    m_cmd.clear();
    m_loopback = false;
  }
  return st;
}
