#include "AtChannel.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "DeviceFactory.h"

namespace {
constexpr size_t kSettingMax = 31;

std::string Cut(const std::string& s) { return s.substr(0, std::min(s.size(), kSettingMax)); }
}  // namespace

CAtChannel::CAtChannel(const CChnlConfig& cfg, IClock* clock)
    : m_clock(clock ? clock : &SteadyClock::Instance()) {
  InitLogging(cfg);
  m_rxQueLimit = cfg.ChnlRxQueLimit;
  m_noLineControl = cfg.ChnlNoLineControl;
  m_timeoutModifier = cfg.ChnlTimeoutModifier;

  if (cfg.ChnlPort == "unknown") {
    LogError(0, "",
             "ChnlPort unknown: not specified in ini file (automatic mode) or in Config class "
             "(manual mode)");
    return;
  }
  LogInfo(4, "", "ChnlType: ", std::to_string(cfg.ChnlType));
  LogInfo(4, "", "ChnlTimeoutModifier: ", std::to_string(cfg.ChnlTimeoutModifier));
  LogInfo(4, "", "ChnlRxQueLimit: ", std::to_string(cfg.ChnlRxQueLimit));

  if (!IsKnownChnlType(cfg.ChnlType)) {
    LogError(0, "", "ChnlType not implemented...");
    return;
  }
  if (cfg.ChnlType == kChnlSerial || cfg.ChnlType == kChnlUsb) {
    m_errorMask = kErrRxOverflow | kErrOverrun | kErrIo;
    m_logMask = kErrBreak;
  }
  if (cfg.ChnlType == kChnlSerial || cfg.ChnlType == kChnlUsb || cfg.ChnlType == kChnlSpi)
    LogInfo(4, "", "ChnlPort: ", cfg.ChnlPort);
  m_device = MakeDevice(cfg);
  if (!m_device) {
    LogError(0, "", "ChnlType not implemented...");
    return;
  }
  m_shared = &m_device->Shared();
  if (!m_device->InitedFlag()) {
    LogError(0, "", "Can not init device: ", m_device->ErrorText());
    return;
  }

  LogInfo(4, "", "ATLNWriteTerminator: ", cfg.ATLNWriteTerminator);
  LogInfo(4, "", "ATLNReadTerminator: ", cfg.ATLNReadTerminator);
  if (SetLnTerminator(cfg.ATLNWriteTerminator, cfg.ATLNReadTerminator)) {
    LogError(0, "", "SetLnTerminator failed");
    return;
  }
  LogInfo(4, "", "ChnlSpeed: ", cfg.ChnlSpeed);
  LogInfo(4, "", "ChnlFormat: ", cfg.ChnlFormat);
  LogInfo(4, "", "ChnlFlow: ", cfg.ChnlFlow);
  if (Configure(cfg.ChnlSpeed, cfg.ChnlFormat, cfg.ChnlFlow)) {
    LogError(0, "", "Configure failed");
    return;
  }
  m_opened = true;
}

CAtChannel::~CAtChannel() = default;

// The base flag, not the IsInited slot: a device may answer that slot with a
// flag of its own (the multiplexer placeholder does).
bool CAtChannel::Usable() { return !m_shut.load() && m_device && m_device->InitedFlag(); }

bool CAtChannel::IsOpen() { return Usable() && m_opened && !PortLost(nullptr); }

bool CAtChannel::IsDeviceInited() { return Usable() && m_device->IsInited(); }

bool CAtChannel::PortLost(std::string* reason) {
  if (!Usable()) return false;
  std::string why = m_device->PortLostReason();
  if (reason) *reason = why;
  return !why.empty();
}

int CAtChannel::Write(const char* bytes, int length, bool logFlag) { return Queue(bytes, length, logFlag, false); }

int CAtChannel::WriteWhole(std::string_view bytes, bool logFlag) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return 0;
  return Queue(bytes.data(), static_cast<int>(bytes.size()), logFlag, true);
}

int CAtChannel::Queue(const char* bytes, int length, bool logFlag, bool whole) {
  if (!Usable()) return -1;
  if (length < 0) return -2;
  if (length == 0) return 0;
  uint32_t n;
  {
    std::lock_guard<std::mutex> lk(m_shared->lock);
    // Bytes queued for a port that is gone would never leave: refuse them,
    // so the caller can say the command was not sent.
    if (!m_shared->portLost.empty()) return -1;
    n = std::min<uint32_t>(static_cast<uint32_t>(length), m_shared->tx.Free());
    if (whole && n < static_cast<uint32_t>(length)) n = 0;
    if (n) m_shared->tx.Put(bytes, n);
  }
  if (n == 0) return 0;
  m_device->NotifyTxQueued();
  LogTxData(logFlag ? 1 : 2, bytes, n);
  return static_cast<int>(n);
}

int CAtChannel::Write(std::string_view bytes, bool logFlag) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) bytes = bytes.substr(0, INT32_MAX);
  return Write(bytes.data(), static_cast<int>(bytes.size()), logFlag);
}

int CAtChannel::TakeThreadErrorLocked(std::string& text) {
  int code = m_shared->threadErrorCode;
  if (code == 0) return 0;
  int severity = 0;
  int kind = m_device->Kind();
  if (kind == kDeviceSerial || kind == kDeviceUsb) {
    char buf[384];
    std::snprintf(buf, sizeof buf, "%s line: %d - Code: 0x%08X",
                  m_shared->threadErrorSource.c_str(), m_shared->threadErrorLine,
                  static_cast<unsigned>(code));
    text = buf;
    if (code & m_errorMask)
      severity = 3;
    else if (code & m_warningMask)
      severity = 2;
    else if (code & m_logMask)
      severity = 1;
  }
  m_shared->threadErrorCode = 0;
  return severity;
}

void CAtChannel::LogThreadError(int severity, const std::string& text) {
  switch (severity) {
    case 3: LogError(0, "", "ThreadError [", text, "]"); break;
    case 2: LogWarning(0, "", "ThreadWarning [", text, "]"); break;
    case 1: Log(0, "", "ThreadLog [", text, "]"); break;
    default: break;
  }
}

void CAtChannel::DrainThreadError() {
  if (!m_device) return;
  std::string text;
  int severity;
  {
    std::lock_guard<std::mutex> lk(m_shared->lock);
    severity = TakeThreadErrorLocked(text);
  }
  LogThreadError(severity, text);
}

int CAtChannel::RxAvailable() {
  if (!Usable()) return -1;
  std::string text;
  int severity;
  uint32_t held;
  {
    std::lock_guard<std::mutex> lk(m_shared->lock);
    severity = TakeThreadErrorLocked(text);
    held = m_shared->rx.Held();
  }
  LogThreadError(severity, text);
  if (m_rxQueLimit > 0 && held > static_cast<uint32_t>(m_rxQueLimit)) return m_rxQueLimit;
  return static_cast<int>(held);
}

int CAtChannel::Read(char* buffer, int size, bool logFlag) {
  if (!Usable()) return -1;
  int avail = RxAvailable();
  if (avail <= 0 || size <= 0) return 0;
  uint32_t n = static_cast<uint32_t>(std::min(size, avail));
  uint32_t alreadyLogged;
  {
    std::lock_guard<std::mutex> lk(m_shared->lock);
    ByteRing& rx = m_shared->rx;
    n = std::min(n, rx.Held());  // a flush by another caller may have shrunk it
    alreadyLogged = ByteRing::Distance(rx.read, m_shared->rxLogged);
    if (alreadyLogged > rx.Held()) alreadyLogged = 0;  // logged index fell behind
    rx.Get(buffer, n);
    if (alreadyLogged < n) m_shared->rxLogged = rx.read;
  }
  m_device->NotifyRxConsumed();
  if (alreadyLogged < n) LogRxData(logFlag ? 1 : 2, buffer + alreadyLogged, n - alreadyLogged);
  return static_cast<int>(n);
}

int CAtChannel::Read(std::string& out, int size, bool logFlag) {
  out.clear();
  if (!Usable()) return -1;
  int avail = RxAvailable();
  if (avail <= 0 || size <= 0) return 0;
  out.resize(static_cast<size_t>(std::min(size, avail)));
  int n = Read(out.data(), static_cast<int>(out.size()), logFlag);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return n;
}

int CAtChannel::TxFree() {
  if (!Usable()) return -1;
  std::lock_guard<std::mutex> lk(m_shared->lock);
  return static_cast<int>(m_shared->tx.Free());
}

bool CAtChannel::RxFlush() {
  if (!Usable()) return true;
  std::vector<char> unlogged;
  {
    std::lock_guard<std::mutex> lk(m_shared->lock);
    TakeUnloggedLocked(unlogged);  // dropped, but each received byte is logged once
    m_shared->rx.read = m_shared->rx.write;
    m_shared->rxLogged = m_shared->rx.read;
  }
  m_device->NotifyRxConsumed();
  if (!unlogged.empty()) LogRxData(1, unlogged.data(), unlogged.size());
  return false;
}

void CAtChannel::TakeUnloggedLocked(std::vector<char>& out) {
  ByteRing& rx = m_shared->rx;
  const uint32_t unread = rx.Held();
  uint32_t notLogged = ByteRing::Distance(m_shared->rxLogged, rx.write);
  if (notLogged > unread) {  // the logged index had fallen behind
    notLogged = unread;
    m_shared->rxLogged = rx.read;
  }
  if (notLogged == 0) return;
  if (HasSink()) {
    out.resize(notLogged);
    rx.CopyOut(m_shared->rxLogged, out.data(), notLogged);
  }
  m_shared->rxLogged = rx.write;
}

bool CAtChannel::TxFlush(uint32_t* dropped) {
  if (dropped) *dropped = 0;
  if (!Usable()) return true;
  std::lock_guard<std::mutex> lk(m_shared->lock);
  if (dropped) *dropped = m_shared->tx.Held();
  m_shared->tx.write = m_shared->tx.read;
  ++m_shared->txFlushes;
  return false;
}

int CAtChannel::WaitTxSent(uint32_t ms) {
  if (!Usable()) return -1;
  // The devices take from the ring without an event for it; a wait of a few
  // milliseconds at a time is enough for the bytes a caller waits on here.
  constexpr uint64_t kSliceMs = 2;
  const uint64_t start = m_clock->NowMs();
  for (;;) {
    {
      std::lock_guard<std::mutex> lk(m_shared->lock);
      if (m_shared->tx.Empty()) return 0;
    }
    if (PortLost(nullptr)) return -1;
    const uint64_t elapsed = m_clock->NowMs() - start;
    if (elapsed >= ms) return -2;
    std::unique_lock<std::mutex> lk(m_shared->lock);
    m_clock->WaitOn(m_shared->rxEvent, lk, std::min<uint64_t>(kSliceMs, ms - elapsed),
                    [&] { return m_shared->tx.Empty(); });
  }
}

int CAtChannel::FindInRx(std::string_view text, bool logFlag) {
  return FindInRxImpl(text, logFlag, nullptr);
}

int CAtChannel::FindInRxImpl(std::string_view text, bool logFlag, uint64_t* seenGeneration,
                             SearchResume* resume) {
  if (!Usable()) return -1;
  if (text.empty()) {
    if (seenGeneration) {
      std::lock_guard<std::mutex> lk(m_shared->lock);
      *seenGeneration = m_shared->rxGeneration;
    }
    Log(5, "", "Null String");
    return -2;
  }
  std::vector<char> unlogged;
  int result = -4;
  {
    std::lock_guard<std::mutex> lk(m_shared->lock);
    ByteRing& rx = m_shared->rx;
    if (seenGeneration) *seenGeneration = m_shared->rxGeneration;
    const uint32_t unread = rx.Held();
    TakeUnloggedLocked(unlogged);
    if (unread < text.size()) {
      result = -3;
    } else {
      // Plain forward scan; the first full match wins. Bytes only ever join
      // at the end, so a wait need not look again where it found nothing.
      const uint32_t last = unread - static_cast<uint32_t>(text.size());
      const char first = text[0];
      uint32_t start = 0;
      if (resume && resume->valid && resume->read == rx.read) start = resume->from;
      for (uint32_t off = start; off <= last; ++off) {
        uint32_t pos = rx.read + off;
        if (rx.At(pos) != first) continue;
        uint32_t k = 1;
        while (k < text.size() && rx.At(pos + k) == text[k]) ++k;
        if (k == text.size()) {
          result = static_cast<int>(off);
          break;
        }
      }
      if (resume && result < 0) *resume = {true, rx.read, last + 1};
    }
  }
  if (!unlogged.empty()) LogRxData(logFlag ? 1 : 2, unlogged.data(), unlogged.size());
  if (result == -3)
    Log(5, "", "Not enough bytes");
  else if (result == -4)
    Log(5, "", "Not found");
  else if (HasSink())
    Log(5, "", "Found: ", std::to_string(result));
  return result;
}

uint64_t CAtChannel::DeadlineLength(uint32_t ms) const {
  int64_t len = static_cast<int64_t>(ms) + static_cast<int64_t>(m_timeoutModifier);
  return len < 0 ? 0 : static_cast<uint64_t>(len);
}

int CAtChannel::WaitImpl(std::string_view first, std::string_view second, bool either,
                         uint32_t ms, bool* secondMatched) {
  const uint64_t start = m_clock->NowMs();
  if (!Usable()) return -1;
  const uint64_t length = DeadlineLength(ms);
  if (HasSink()) LogInfo(4, "", "<", first, ">");
  SearchResume firstResume, secondResume;
  for (;;) {
    uint64_t elapsed = m_clock->NowMs() - start;
    if (elapsed >= length) break;
    uint64_t seen = 0;
    int r = FindInRxImpl(first, true, &seen, &firstResume);
    if (r >= 0) {
      if (HasSink()) Log(5, "", "Got ", std::to_string(r));
      return r;
    }
    if (either) {
      r = FindInRxImpl(second, true, nullptr, &secondResume);
      if (r >= 0) {
        if (secondMatched) *secondMatched = true;
        if (HasSink()) Log(5, "", "Got ", std::to_string(r));
        return r;
      }
    }
    // Nothing to find in what is there, and nothing more can come from a
    // port that is gone: say so now instead of at the deadline.
    if (PortLost(nullptr)) {
      Log(5, "", "Port lost");
      return -1;
    }
    // Otherwise sleep until more arrives or time is up.
    elapsed = m_clock->NowMs() - start;
    if (elapsed >= length) break;
    std::unique_lock<std::mutex> lk(m_shared->lock);
    m_clock->WaitOn(m_shared->rxEvent, lk, length - elapsed,
                    [&] { return m_shared->rxGeneration != seen; });
  }
  Log(5, "", "Timeout");
  return -2;
}

int CAtChannel::WaitFor(std::string_view text, uint32_t ms) {
  return WaitImpl(text, {}, false, ms, nullptr);
}

int CAtChannel::WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                              bool* secondMatched) {
  return WaitImpl(first, second, true, ms, secondMatched);
}

int CAtChannel::WaitRx(uint32_t ms) {
  if (!Usable()) return -1;
  uint64_t wait = ms;
  if (ms == 1) {
    int64_t w = 1 + static_cast<int64_t>(m_timeoutModifier);
    wait = static_cast<uint64_t>(std::clamp<int64_t>(w, 0, 100));
  }
  uint64_t gen;
  {
    std::lock_guard<std::mutex> lk(m_shared->lock);
    gen = m_shared->rxGeneration;
  }
  int avail = RxAvailable();
  if (avail > 0) return avail;
  bool signalled;
  {
    std::unique_lock<std::mutex> lk(m_shared->lock);
    signalled = m_clock->WaitOn(m_shared->rxEvent, lk, wait,
                                [&] { return m_shared->rxGeneration != gen; });
  }
  return signalled ? RxAvailable() : -1;
}

bool CAtChannel::Configure(const std::string& speed, const std::string& format,
                           const std::string& flow) {
  if (!Usable()) {
    Log(4, "", "Not inited");
    return true;
  }
  struct Step {
    const std::string& given;
    std::string& stored;
    int (CDevice::*apply)(const std::string&);
    const char* refused;
    const char* logged;
  };
  Step steps[] = {
      {speed, m_speed, &CDevice::SetSpeed, "Can not set speed", "New Speed: "},
      {format, m_format, &CDevice::SetFormat, "Can not set format", "New Format: "},
      {flow, m_flow, &CDevice::SetFlow, "Can not set flow", "New Flow: "},
  };
  for (Step& s : steps) {
    if (s.given.empty()) continue;
    std::string text = Cut(s.given);
    if (text != s.stored) {
      if ((m_device.get()->*s.apply)(text) < 0) {
        LogError(0, "", s.refused);
        return true;
      }
      s.stored = text;  // only what the device took
    }
    LogInfo(4, "", s.logged, s.given);
  }
  RxFlush();
  TxFlush();
  return false;
}

bool CAtChannel::SetLnTerminator(const std::string& writeTerm, const std::string& readTerm) {
  if (!Usable()) return true;
  if (!writeTerm.empty() && Cut(writeTerm) != m_writeTerm) {
    m_writeTerm = Cut(writeTerm);
    LogInfo(4, "", "LNWriteTerminator: ", m_writeTerm);
  }
  if (!readTerm.empty() && Cut(readTerm) != m_readTerm) {
    m_readTerm = Cut(readTerm);
    LogInfo(4, "", "LNReadTerminator: ", m_readTerm);
  }
  return false;
}

bool CAtChannel::GetLine(int bit, int* state) {
  if (!Usable()) return true;
  int word = 0;
  if (m_device->GetLineStatus(&word) != 0) return true;
  if (state) *state = (word & bit) ? 1 : 0;
  return false;
}

bool CAtChannel::SetLine(int bit, bool on) {
  if (!Usable() || m_noLineControl) return true;
  int r = on ? m_device->SetLines(bit) : m_device->ClearLines(bit);
  return r != 0;
}

int CAtChannel::GetSpeed(std::string& out) {
  out.clear();
  if (!Usable()) return -1;
  return m_device->GetSpeed(out);
}

int CAtChannel::GetSpeed(char* buffer, int size) {
  std::string s;
  int r = GetSpeed(s);
  if (buffer && size > 0) {
    size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    s.copy(buffer, n);
    buffer[n] = '\0';
  }
  return r;
}

std::string CAtChannel::GetLastDeviceError() { return m_device ? m_device->ErrorText() : ""; }
