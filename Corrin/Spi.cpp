#include "Spi.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

constexpr uint8_t kCmdLoopbackOn = 0x84;
constexpr uint8_t kCmdLoopbackOff = 0x85;
constexpr uint8_t kCmdBad = 0xAB;
constexpr uint8_t kAnswerBad = 0xFA;
constexpr uint8_t kCmdSetLow = 0x80;
constexpr uint8_t kCmdReadLow = 0x81;
constexpr uint8_t kCmdSetHigh = 0x82;
constexpr uint8_t kLowDirections = 0x2B;   // clock, data out, chip select, request pin
constexpr uint8_t kHighDirections = 0x03;  // heartbeat pin and the spare pin

// Low pins: value 0x02, clock/data out/chip select outputs; high pins all
// inputs; loopback off; 60 MHz master clock; divisor 1 (15 MHz SPI clock).
constexpr uint8_t kSetup[11] = {0x80, 0x02, 0x0B, 0x82, 0x00, 0x00,
                                0x85, 0x8A, 0x86, 0x01, 0x00};

}  // namespace

CIMCSpi::CIMCSpi(const std::string& description, SpiOptions opts)
    : m_api(opts.api ? opts.api : &FtdiApi()),
      m_clock(opts.clock ? opts.clock : &SteadyClock::Instance()) {
  SetKind(kDeviceSpi);
  if (!HasRings()) return;
  {
    std::lock_guard<std::mutex> lk(Shared().lock);
    // RTS and DTR on, and differing from what the module was told, so the
    // first idle cycle sends the line states.
    Shared().lineState = kLineRts | kLineDtr;
    Shared().prevLineState = 0;
  }
  if (!Open(description)) return;
  if (opts.startThread) {
    try {
      m_thread = std::thread(&CIMCSpi::ThreadMain, this);
    } catch (const std::system_error&) {
      SetErrorText("CreateThread LowLevelError");
      return;
    }
  }
  SetInitedFlag(true);
}

CIMCSpi::~CIMCSpi() {
  if (m_thread.joinable()) {
    m_stop = true;
    m_thread.join();
  }
  if (m_handle) {
    int st = m_api->SetBitMode(m_handle, 0, kFtBitModeReset);
    if (st != kFtOk) SetErrorText(Format("FT_SetBitMode(FT_BITMODE_RESET) failed 1 (ftStatus: %d)", st));
    // Closed whatever the reset gave: an open handle would keep the chip
    // claimed until the program ends.
    m_api->Close(m_handle);
    m_handle = nullptr;
  }
}

void CIMCSpi::ResetAndClose() {
  m_api->SetBitMode(m_handle, 0, kFtBitModeReset);
  m_api->Close(m_handle);
  m_handle = nullptr;
}

bool CIMCSpi::Open(const std::string& description) {
  int st = m_api->OpenEx(description, &m_handle);
  if (st != kFtOk) {
    m_handle = nullptr;
    SetErrorText(Format("FT_OpenEx failed opening %s (ftStatus: %d)", description.c_str(), st));
    return false;
  }
  FtdiHandle h = m_handle;

  int acc = m_api->ResetDevice(h);
  uint32_t waiting = 0;
  if (acc == kFtOk && m_api->GetQueueStatus(h, &waiting) == kFtOk && waiting > 0) {
    std::vector<uint8_t> junk(waiting);
    uint32_t got = 0;
    m_api->Read(h, junk.data(), waiting, &got);
  }
  acc |= m_api->SetUSBParameters(h, 16384, 16384);
  acc |= m_api->SetChars(h, 0, false, 0, false);
  acc |= m_api->SetTimeouts(h, 0, 5000);
  acc |= m_api->SetLatencyTimer(h, 1);
  acc |= m_api->SetFlowControl(h, kFtFlowNone, 0, 0);
  acc |= m_api->SetBitMode(h, 0, kFtBitModeReset);
  acc |= m_api->SetBitMode(h, 0, kFtBitModeMpsse);
  if (acc != kFtOk) {
    SetErrorText(Format("Error initializing the MPSSE (ftStatus: %d)", acc));
    return false;  // the destructor resets and closes
  }

  m_clock->SleepMs(50);
  uint32_t written = 0;
  uint8_t cmd = kCmdLoopbackOn;
  m_api->Write(h, &cmd, 1, &written);
  st = m_api->GetQueueStatus(h, &waiting);
  if (waiting > 0) {
    SetErrorText(Format("Error initializing the MPSSE (ftStatus: %d)", st));
    ResetAndClose();
    return false;
  }

  // An invalid command must come back as 0xFA followed by the command.
  cmd = kCmdBad;
  m_api->Write(h, &cmd, 1, &written);
  const uint64_t start = m_clock->NowMs();
  for (;;) {
    st = m_api->GetQueueStatus(h, &waiting);
    if (st != kFtOk || waiting > 0) break;
    if (m_clock->NowMs() - start >= kAnswerTimeoutMs) {
      SetErrorText("Error timeout responding - consider changing SPI channel");
      ResetAndClose();
      return false;
    }
    m_clock->SleepMs(1);
  }
  uint8_t answer[256] = {0};
  uint32_t got = 0;
  if (waiting > 0) st = m_api->Read(h, answer, std::min<uint32_t>(waiting, sizeof answer), &got);
  bool mpsse = got >= 1 && (answer[0] == kAnswerBad || (got >= 2 && answer[1] == kCmdBad));
  if (!mpsse) {
    SetErrorText(Format("Error testing bad command - (ftStatus: %d)", st));
    ResetAndClose();
    return false;
  }

  cmd = kCmdLoopbackOff;
  m_api->Write(h, &cmd, 1, &written);
  st = m_api->GetQueueStatus(h, &waiting);
  if (waiting > 0) {
    SetErrorText(Format("Error configuring the MPSSE (ftStatus: %d)", st));
    ResetAndClose();
    return false;
  }

  written = 0;
  st = m_api->Write(h, kSetup, sizeof kSetup, &written);
  if (st != kFtOk || written != sizeof kSetup) {
    SetErrorText(Format("Setup failed (ftStatus: %d, BytesExchanged: %d)", st, static_cast<int>(written)));
    return false;  // the destructor resets and closes
  }

  m_clock->SleepMs(2);
  st = m_api->GetQueueStatus(h, &waiting);
  if (waiting > 0) {
    SetErrorText(Format("Error configuring the MPSSE (ftStatus: %d)", st));
    ResetAndClose();
    return false;
  }

  SetRequestPin(false);
  return true;
}

int CIMCSpi::SetLines(int mask) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState |= mask & (kLineRts | kLineDtr);
  return 0;
}

int CIMCSpi::ClearLines(int mask) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().lineState &= ~(mask & (kLineRts | kLineDtr));
  return 0;
}

int CIMCSpi::GetLineStatus(int* word) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  *word = Shared().lineState;
  return 0;
}

int CIMCSpi::SetRequestPin(bool high) {
  if (high)
    m_lowPins |= kPinRequest;
  else
    m_lowPins &= static_cast<uint8_t>(~kPinRequest);
  const uint8_t cmd[3] = {kCmdSetLow, m_lowPins, kLowDirections};
  uint32_t written = 0;
  int st = m_api->Write(m_handle, cmd, 3, &written);
  return st != kFtOk || written != 3 ? -1 : 0;
}

int CIMCSpi::SetHighPin(int pin, bool high) {
  if (pin != 0 && pin != 1) return -1;
  const uint8_t bit = static_cast<uint8_t>(1u << pin);
  if (high)
    m_highPins |= bit;
  else
    m_highPins &= static_cast<uint8_t>(~bit);
  const uint8_t cmd[3] = {kCmdSetHigh, m_highPins, kHighDirections};
  uint32_t written = 0;
  int st = m_api->Write(m_handle, cmd, 3, &written);
  return st != kFtOk || written != 3 ? -2 : 0;
}

int CIMCSpi::ReadReadyPin(bool* ready) {
  *ready = false;
  const uint8_t cmd = kCmdReadLow;
  uint32_t written = 0;
  if (m_api->Write(m_handle, &cmd, 1, &written) != kFtOk || written != 1) return -1;
  // Bounded: a chip that never answers must not stop the thread (and with it
  // the destructor's join).
  const uint64_t start = m_clock->NowMs();
  uint32_t waiting = 0;
  for (;;) {
    if (m_api->GetQueueStatus(m_handle, &waiting) != kFtOk) return -2;
    if (waiting > 0) break;
    if (m_clock->NowMs() - start >= kReadyTimeoutMs) {
      // A late answer must not be taken for the next one.
      m_api->Purge(m_handle, kFtPurgeRx | kFtPurgeTx);
      return -5;
    }
    m_clock->SleepMs(1);
  }
  uint8_t pins = 0;
  uint32_t got = 0;
  if (m_api->Read(m_handle, &pins, 1, &got) != kFtOk) return -3;
  if (got != 1) return -4;
  *ready = (pins & kPinReady) != 0;
  return 0;
}

void CIMCSpi::Abandon() {
  // Whatever of the block is still in the chip would otherwise be read as
  // the start of the next answer.
  m_api->Purge(m_handle, kFtPurgeRx | kFtPurgeTx);
  m_state = kIdle0;
}

bool CIMCSpi::Cycle() {
  bool idle = StepState();
  Heartbeat();
  return idle;
}

void CIMCSpi::ThreadMain() {
  while (!m_stop.load()) {
    if (Cycle()) m_clock->SleepMs(kIdleSleepMs);
  }
}

void CIMCSpi::Heartbeat() {
  const uint64_t now = m_clock->NowMs();
  if (now < m_nextHeartbeat) return;
  m_nextHeartbeat = now + kHeartbeatMs;
  SetHighPin(0, m_heartbeatState != 0);
  m_heartbeatState ^= 1;
}

bool CIMCSpi::StepState() {
  DeviceSharedBlock& sh = Shared();
  switch (m_state) {
    case kIdle0:
    case kIdle: {
      bool send = false;
      {
        std::lock_guard<std::mutex> lk(sh.lock);
        // The answer may carry a full payload: never start without room.
        if (sh.rx.Free() < kMaxPayload) return true;
        if (!sh.tx.Empty() || sh.lineState != sh.prevLineState) {
          sh.prevLineState = sh.lineState;
          send = true;
        }
      }
      if (send) {
        SetRequestPin(true);
        m_state = kHostRequest;
        return false;
      }
      bool ready = false;
      if (ReadReadyPin(&ready) == 0 && ready) {
        SetRequestPin(true);
        m_state = kBuild;
        return false;
      }
      m_state = kIdle;
      return true;
    }
    case kHostRequest: {
      bool ready = false;
      if (ReadReadyPin(&ready) == 0 && ready) m_state = kBuild;
      return false;
    }
    case kBuild: {
      uint32_t n;
      int word;
      {
        std::lock_guard<std::mutex> lk(sh.lock);
        n = std::min(sh.tx.Held(), kMaxPayload);
        sh.tx.CopyOut(sh.tx.read, reinterpret_cast<char*>(m_buf.data()) + 7, n);
        m_txFlushesAtBuild = sh.txFlushes;
        word = sh.lineState;
      }
      m_buf[0] = 0x35;  // clock bytes out and in, MSB first, falling edge
      m_buf[1] = 0xFF;  // length field 0x07FF: 2048 bytes
      m_buf[2] = 0x07;
      m_buf[3] = static_cast<uint8_t>(n & 0xFF);
      m_buf[4] = static_cast<uint8_t>((n >> 8) & 0x0F);
      m_buf[5] = 0;
      m_buf[6] = static_cast<uint8_t>(((word & kLineRts) ? 0 : 0x40) | ((word & kLineDtr) ? 0 : 0x80));
      std::fill(m_buf.begin() + 7 + n, m_buf.end(), 0);
      m_payload = n;
      m_done = 0;
      m_state = kSend;
      return false;
    }
    case kSend: {
      uint32_t written = 0;
      if (m_api->Write(m_handle, m_buf.data() + m_done, kExchangeSize - m_done, &written) != kFtOk) {
        Abandon();  // the payload stays queued for a later block
        return false;
      }
      m_done = std::min(kExchangeSize, m_done + written);
      if (m_done < kExchangeSize) return false;
      {
        std::lock_guard<std::mutex> lk(sh.lock);
        // After a flush meanwhile the ring holds only bytes written since:
        // none of them went out with this block.
        if (sh.txFlushes == m_txFlushesAtBuild) sh.tx.CommitRead(m_payload);
      }
      m_done = 0;
      m_state = kReceive;
      return false;
    }
    case kReceive: {
      uint32_t got = 0;
      if (m_api->Read(m_handle, m_buf.data() + m_done, kBlockSize - m_done, &got) != kFtOk) {
        Abandon();
        return false;
      }
      m_done = std::min(kBlockSize, m_done + got);
      if (m_done < kBlockSize) return false;
      SetRequestPin(false);
      m_state = kIdle0;
      const uint32_t len = m_buf[0] | ((m_buf[1] & 0x0Fu) << 8);
      if (len > kMaxPayload) {
        m_clock->SleepMs(1);
        return false;
      }
      const uint8_t flags = m_buf[3];
      int inputs = ((flags & 0x10) ? kLineRi : 0) | ((flags & 0x20) ? 0 : kLineDcd) |
                   ((flags & 0x40) ? 0 : kLineCts) | ((flags & 0x80) ? 0 : kLineDsr);
      {
        std::lock_guard<std::mutex> lk(sh.lock);
        sh.lineState = (sh.lineState & (kLineRts | kLineDtr)) | inputs;
      }
      if (len) RxPut(reinterpret_cast<const char*>(m_buf.data()) + 4, len);
      m_api->Purge(m_handle, kFtPurgeRx | kFtPurgeTx);
      return false;
    }
    default:
      m_state = kIdle0;
      return false;
  }
}
