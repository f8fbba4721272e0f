#include "Serial.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <system_error>

namespace {

constexpr int kModemPollMs = 20;     // how often CTS/DSR/DCD/RI are read
constexpr int kIdleMs = 1000;        // bound of an idle wait
constexpr int kRateSlotMs = 125;
constexpr uint64_t kFirstBackoffMs = 10;
constexpr uint64_t kMaxBackoffMs = 1000;
constexpr int kReadsPerCycle = 8;
constexpr const char* kPortHungUp = "the device hung up";
constexpr const char* kPortInvalid = "the port's descriptor is no longer valid";

std::string WithCode(const char* message, int err) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s - dwError[0x%08X]", message, static_cast<unsigned>(err));
  return buf;
}

}  // namespace

const SerialProfile& SerialProfile::Serial() {
  static const SerialProfile p{kDeviceSerial, "Corrin\\Serial", "Cannot open Communication Port",
                               true, true, true, true, false, true,
                               4, 5, 8, 9, 12, 13,
                               636, 618, 618, 485};
  return p;
}

const SerialProfile& SerialProfile::Usb() {
  static const SerialProfile p{kDeviceUsb, "Corrin\\Usb", "Cannot open USB Port",
                               false, false, false, false, true, false,
                               1, 2, 3, 4, 5, 6,
                               592, 571, 700, 474};
  return p;
}

CSerial::CSerial(const std::string& portName, int queueSize)
    : CSerial(SerialProfile::Serial(), portName, queueSize, Options{}) {}

CSerial::CSerial(const SerialProfile& profile, const std::string& portName, int queueSize,
                 Options options)
    : m_profile(profile),
      m_startThread(options.startThread),
      m_clock(options.clock ? options.clock : &SteadyClock::Instance()) {
  SetKind(profile.kind);
  Open(portName, queueSize, options.opener);
}

void CSerial::FailOpen(const char* message, bool withCode) {
  if (withCode && m_profile.errorCodeInTexts)
    SetErrorText(WithCode(message, m_lastErrno.load()));
  else
    SetErrorText(message);
  m_port.reset();
}

void CSerial::Open(const std::string& portName, int queueSize, const PortOpener& opener) {
  if (!HasRings()) return;
  m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd < 0) {
    SetErrorText("HeapAlloc LowLevelError");
    return;
  }
  const std::string path = SerialPathFor(portName);
  errno = 0;
  m_port = opener ? opener(path) : OpenPosixPort(path);
  if (!m_port) {
    m_lastErrno = errno;
    // Which port, and what the system said, with the usual remedy.
    SetErrorText(std::string(m_profile.openFailText) + " " + path + " - " +
                 OpenFailureReason(m_lastErrno));
    return;
  }
  // There are no driver queues to size here; the queue size bounds a write.
  m_outQueue = queueSize > 0 ? static_cast<uint32_t>(std::min(queueSize, 32768)) : 32768;
  if (m_profile.kind == kDeviceUsb) m_outQueue = 32768;
  m_txBuf.resize(m_outQueue);

  PortState st;
  if (!m_port->GetState(st)) {
    m_lastErrno = errno;
    return FailOpen("GetCommState LowLevelError", true);
  }
  if (!m_port->MakeRaw()) {
    m_lastErrno = errno;
    return FailOpen("SetCommState LowLevelError", true);
  }
  m_port->Purge();
  if (m_profile.lowerLinesAtOpen) {
    // Best effort: a port without modem lines has nothing to lower.
    m_port->SetModem(kTiocmRts | kTiocmDtr, false);
  }
  if (m_port->GetCounters(m_counters) == false) m_hasCounters = false;
  {
    std::lock_guard<std::mutex> lk(Shared().lock);
    Shared().threadErrorSource = m_profile.source;
  }

  if (m_startThread) {
    try {
      m_thread = std::thread([this] { ThreadMain(); });
    } catch (const std::system_error&) {
      return FailOpen("CreateThread LowLevelError", false);
    }
  }

  if (SetSpeed("115200") < 0) {
    SetErrorText(m_profile.errorCodeInTexts ? WithCode("Can not set speed", m_lastErrno)
                                            : "Can not set speed");
    return;
  }
  if (SetFormat("N81") < 0) {
    SetErrorText(m_profile.errorCodeInTexts ? WithCode("Can not set format", m_lastErrno)
                                            : "Can not set format");
    return;
  }
  if (m_profile.flowAtOpen && SetFlow("H") < 0) {
    SetErrorText(WithCode("Can not set flow", m_lastErrno));
    return;
  }
  SetInitedFlag(true);
}

CSerial::~CSerial() {
  m_stop.store(true);
  Wake();
  if (m_thread.joinable()) m_thread.join();
  m_port.reset();
  if (m_wakeFd >= 0) close(m_wakeFd);
}

CUsb::CUsb(const std::string& portName, Options options)
    : CSerial(SerialProfile::Usb(), portName, 32768, std::move(options)) {}

// ---- settings -------------------------------------------------------------

void CSerial::FailSetting(int code) {
  m_lastErrno = errno;
  char buf[64];
  std::snprintf(buf, sizeof buf, "Can not %sCommState -%d", code > 0 ? "Get" : "Set",
                code > 0 ? code : -code);
  SetErrorText(buf);
}

int CSerial::SetSpeed(const std::string& speed) {
  const uint32_t baud = ParseSpeed(speed);
  std::lock_guard<std::mutex> pl(m_portLock);
  PortState st;
  if (!m_port || !m_port->GetState(st)) {
    FailSetting(m_profile.speedGet);
    return -1;
  }
  // A rate of 0 would hang up the line: refuse it as the port would.
  if (baud == 0) {
    errno = EINVAL;
    FailSetting(-m_profile.speedSet);
    return -2;
  }
  st.baud = baud;
  if (!m_port->SetState(st)) {
    FailSetting(-m_profile.speedSet);
    return -2;
  }
  int word;
  {
    std::lock_guard<std::mutex> lk(Shared().lock);
    word = Shared().lineState & 3;
    m_speedText = speed.substr(0, 31);
  }
  if (word) DriveLines(word, true);
  return 0;
}

int CSerial::GetSpeed(std::string& out) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  out = m_speedText;
  return 0;
}

int CSerial::SetFormat(const std::string& format) {
  const FormatSpec f = ParseFormat(format);
  std::lock_guard<std::mutex> pl(m_portLock);
  PortState st;
  if (!m_port || !m_port->GetState(st)) {
    FailSetting(m_profile.formatGet);
    return -1;
  }
  if (!f.ok) {
    errno = EINVAL;
    FailSetting(-m_profile.formatSet);
    return -2;
  }
  st.parity = f.parity;
  st.dataBits = f.dataBits;
  st.stopBits = f.stopBits;
  st.baud = 0;  // keep the rate
  if (!m_port->SetState(st)) {
    FailSetting(-m_profile.formatSet);
    return -2;
  }
  int word;
  {
    std::lock_guard<std::mutex> lk(Shared().lock);
    word = Shared().lineState & 3;
  }
  if (word) DriveLines(word, true);
  return 0;
}

int CSerial::SetFlow(const std::string& flow) {
  const FlowSpec f = ParseFlow(flow, m_profile.ctsLetter);
  std::lock_guard<std::mutex> pl(m_portLock);
  PortState st;
  if (!m_port || !m_port->GetState(st)) {
    FailSetting(m_profile.flowGet);
    return -1;
  }
  st.ctsFlow = f.ctsFlow;
  st.xonXoff = f.xonXoff;
  if (f.xonXoff) {
    st.xonChar = 0x11;
    st.xoffChar = 0x13;
  }
  st.baud = 0;
  if (!m_port->SetState(st)) {
    FailSetting(-m_profile.flowSet);
    return -2;
  }
  return 0;
}

int CSerial::DriveLines(int mask, bool on) {
  if (!m_port) return -1;
  if ((mask & kLineRts) && !m_port->SetModem(kTiocmRts, on)) {
    m_lastErrno = errno;
    SetErrorText(on ? "Can not set RTS" : "Can not clear RTS");
    return -2;
  }
  if ((mask & kLineDtr) && !m_port->SetModem(kTiocmDtr, on)) {
    m_lastErrno = errno;
    SetErrorText(on ? "Can not set DTR" : "Can not clear DTR");
    return -3;
  }
  return 0;
}

int CSerial::SetLines(int mask) {
  {
    std::lock_guard<std::mutex> lk(Shared().lock);
    Shared().lineState |= mask & 3;
  }
  std::lock_guard<std::mutex> pl(m_portLock);
  return DriveLines(mask & 3, true);
}

int CSerial::ClearLines(int mask) {
  {
    std::lock_guard<std::mutex> lk(Shared().lock);
    Shared().lineState &= ~(mask & 3);
  }
  std::lock_guard<std::mutex> pl(m_portLock);
  return DriveLines(mask & 3, false);
}

int CSerial::GetLineStatus(int* word) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  if (word) *word = Shared().lineState;
  return 0;
}

int CSerial::WaitTxEmpty(int ms) {
  while (ms > 0) {
    bool empty;
    {
      std::lock_guard<std::mutex> pl(m_portLock);
      PortCounters c;
      if (m_hasCounters && m_port && m_port->GetCounters(c)) {
        int bits = 0;
        if (c.overrun != m_counters.overrun) bits |= kErrOverrun;
        if (c.bufOverrun != m_counters.bufOverrun) bits |= kErrRxOverflow;
        m_counters = c;
        if (bits) RecordThreadError(bits, m_profile.lineTxEmpty);
      }
      empty = TxHeld() == 0 && m_txStaged.load() == 0 && m_port && m_port->OutQueued() <= 0;
    }
    if (empty) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 100)));
    ms -= 100;
  }
  return -1;
}

int CSerial::GetRates(int* txRate, int* rxRate) {
  std::lock_guard<std::mutex> lk(Shared().lock);
  if (txRate) *txRate = Shared().txRate;
  if (rxRate) *rxRate = Shared().rxRate;
  return 0;
}

// ---- I/O thread -----------------------------------------------------------

void CSerial::Wake() {
  if (m_wakeFd < 0) return;
  uint64_t one = 1;
  ssize_t r = write(m_wakeFd, &one, sizeof one);
  (void)r;  // a full counter already wakes the thread
}

void CSerial::NotifyTxQueued() { Wake(); }

void CSerial::NotifyRxConsumed() {
  if (m_rxBlocked.load()) Wake();
}

std::thread::native_handle_type CSerial::IoThreadHandle() {
  return m_thread.joinable() ? m_thread.native_handle() : std::thread::native_handle_type{};
}

int CSerial::IdleTimeoutMs() const {
  if (m_profile.pollModemLines && m_hasModemLines) return kModemPollMs;
  if (m_profile.keepRates && (m_slotRx || m_slotTx)) return kRateSlotMs;
  return kIdleMs;
}

void CSerial::ThreadMain() {
  m_slotStart = m_clock->NowMs();
  while (!m_stop.load()) IoCycle(IdleTimeoutMs());
}

void CSerial::PortFailed(int line, bool lost, const std::string& reason) {
  if (!m_portDown) {
    // Once per episode; a transfer that works again ends the episode.
    // Lost first: whoever meets the error finds the channel closed.
    if (lost) MarkPortLost(reason);
    RecordThreadError(kErrIo, line);
    SignalRx();  // let waiting callers look again and meet the error
  }
  m_portDown = true;
  m_backoffMs = m_backoffMs ? std::min(m_backoffMs * 2, kMaxBackoffMs) : kFirstBackoffMs;
  m_backoffUntil = m_clock->NowMs() + m_backoffMs;
}

void CSerial::CallFailed(int err, int line) {
  m_lastErrno = err;
  // These say the port itself is gone (unplugged, hung up, closed under us);
  // anything else is a failed transfer that the next cycle tries again.
  const bool lost = err == EIO || err == ENXIO || err == ENODEV || err == EBADF;
  PortFailed(line, lost, std::generic_category().message(err));
}

void CSerial::PortWorked() {
  m_portDown = false;
  m_backoffMs = 0;
  m_backoffUntil = 0;
}

bool CSerial::ReadPort() {
  auto& sh = Shared();
  for (int i = 0; i < kReadsPerCycle; ++i) {
    char* dst;
    uint32_t room;
    {
      std::lock_guard<std::mutex> lk(sh.lock);
      room = sh.rx.WritableContiguous();
      dst = sh.rx.WritePtr();
    }
    if (room == 0) {
      // Back-pressure: leave the bytes in the port until Read makes room.
      m_rxBlocked.store(true);
      return true;
    }
    // This thread is the only writer of the free part: fill it unlocked.
    ssize_t n = m_port->Read(dst, room);
    if (n > 0) {
      RxCommit(static_cast<uint32_t>(n));
      m_slotRx += static_cast<uint32_t>(n);
      if (!m_hangingUp) PortWorked();  // the last bytes of a hang-up end no episode
      // A read that filled the ring up to its end may have left more behind.
      if (static_cast<uint32_t>(n) < room) return true;
      continue;
    }
    // The port is raw with no minimum and no time-out: 0 means nothing more
    // is waiting now. A hang-up shows in poll()'s events, not here.
    if (n == 0 || errno == EAGAIN || errno == EINTR) return true;
    if (m_hangingUp && errno == EIO) {
      // The read after a hang-up fails with EIO: that is the hang-up itself,
      // whichever of the two the poll happened to show first.
      m_lastErrno = EIO;
      PortFailed(m_profile.lineRead, true, kPortHungUp);
    } else {
      CallFailed(errno, m_profile.lineRead);
    }
    return false;
  }
  return true;
}

void CSerial::WritePort() {
  for (int i = 0; i < kReadsPerCycle; ++i) {
    if (m_txOff == m_txLen) {
      m_txOff = 0;
      m_txLen = TxTake(m_txBuf.data(), m_outQueue);
      m_txStaged.store(m_txLen);
      if (m_txLen == 0) return;
    }
    ssize_t n = m_port->Write(m_txBuf.data() + m_txOff, m_txLen - m_txOff);
    if (n > 0) {
      m_txOff += static_cast<uint32_t>(n);
      m_txStaged.store(m_txLen - m_txOff);
      m_slotTx += static_cast<uint32_t>(n);
      PortWorked();
      continue;
    }
    // Nothing taken now: the staged bytes wait for the port to drain.
    if (n == 0 || errno == EAGAIN || errno == EINTR) return;
    // Failed outright: the staged bytes stay and go out on a later cycle,
    // once the back-off has passed.
    CallFailed(errno, m_profile.lineWrite);
    return;
  }
}

void CSerial::PollModem(uint64_t now) {
  if (now < m_nextModemPoll) return;
  m_nextModemPoll = now + kModemPollMs;
  if (m_profile.pollModemLines && m_hasModemLines) {
    int bits = 0;
    bool ok;
    {
      std::lock_guard<std::mutex> pl(m_portLock);
      ok = m_port->GetModem(&bits);
    }
    if (ok) {
      std::lock_guard<std::mutex> lk(Shared().lock);
      Shared().lineState = (Shared().lineState & 3) | LineWordFromModem(bits);
    } else if (errno == ENOTTY || errno == EINVAL) {
      m_hasModemLines = false;  // a pseudo-terminal: the word keeps its inputs
    }
  }
  if (m_hasCounters) {
    std::lock_guard<std::mutex> pl(m_portLock);
    PortCounters c;
    if (m_port->GetCounters(c)) {
      int bits = 0;
      if (c.bufOverrun != m_counters.bufOverrun) bits |= kErrRxOverflow;
      if (c.overrun != m_counters.overrun) bits |= kErrOverrun;
      if (c.parity != m_counters.parity) bits |= kErrParity;
      if (c.frame != m_counters.frame) bits |= kErrFraming;
      if (c.brk != m_counters.brk) bits |= kErrBreak;
      m_counters = c;
      if (bits) RecordThreadError(bits, m_profile.lineCounters);
    } else {
      m_hasCounters = false;
    }
  }
}

void CSerial::UpdateRates(uint64_t now) {
  if (!m_profile.keepRates) return;
  if (m_slotStart == 0) m_slotStart = now;
  const uint64_t elapsed = now - m_slotStart;
  if (elapsed <= kRateSlotMs) return;
  m_rxRates[m_slot] = static_cast<uint32_t>(uint64_t{m_slotRx} * 1000 / elapsed);
  m_txRates[m_slot] = static_cast<uint32_t>(uint64_t{m_slotTx} * 1000 / elapsed);
  m_slotRx = m_slotTx = 0;
  m_slot = (m_slot + 1) % 8;
  m_slotStart = now;
  uint64_t rx = 0, tx = 0;
  for (int i = 0; i < 8; ++i) {
    rx += m_rxRates[i];
    tx += m_txRates[i];
  }
  std::lock_guard<std::mutex> lk(Shared().lock);
  Shared().rxRate = static_cast<int>(rx / 8);
  Shared().txRate = static_cast<int>(tx / 8);
}

void CSerial::IoCycle(int timeoutMs) {
  if (!m_port) return;
  uint64_t now = m_clock->NowMs();
  pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_port->Fd(), 0, 0}};
  nfds_t nfds = 1;
  bool wantWrite = false;
  if (m_backoffUntil > now) {
    // A failed port is left alone until its back-off ends; only a wake-up
    // (stop, Write, Read) cuts the wait short.
    timeoutMs = static_cast<int>(std::min<uint64_t>(m_backoffUntil - now, timeoutMs));
  } else if (m_port->Fd() >= 0) {
    const bool room = RxFree() > 0;
    m_rxBlocked.store(!room);
    wantWrite = m_txOff != m_txLen || TxHeld() > 0;
    fds[1].events = static_cast<short>((room ? POLLIN : 0) | (wantWrite ? POLLOUT : 0));
    nfds = 2;
  }
  if (m_profile.pollModemLines && m_hasModemLines && m_nextModemPoll > now)
    timeoutMs = static_cast<int>(std::min<uint64_t>(m_nextModemPoll - now, timeoutMs));

  int r = poll(fds, nfds, std::max(timeoutMs, 0));
  if (r < 0 && errno != EINTR) {
    m_lastErrno = errno;
    return;
  }
  if (fds[0].revents & POLLIN) {
    uint64_t v;
    ssize_t rr = read(m_wakeFd, &v, sizeof v);
    (void)rr;
    // Woken by Write: send now rather than after one more poll for POLLOUT.
    if (!wantWrite && nfds == 2) wantWrite = TxHeld() > 0;
  }
  if (m_stop.load()) return;
  now = m_clock->NowMs();
  if (nfds == 2) {
    const short re = fds[1].revents;
    if (re & POLLNVAL) {
      m_lastErrno = EBADF;
      PortFailed(m_profile.lineRead, true, kPortInvalid);
    } else {
      // A hang-up may come with bytes still waiting: take them first.
      bool ok = true;
      m_hangingUp = (re & (POLLHUP | POLLERR)) != 0;
      if (re & (POLLIN | POLLHUP | POLLERR)) ok = ReadPort();
      if (ok && (re & (POLLHUP | POLLERR))) {
        m_lastErrno = EIO;
        PortFailed(m_profile.lineRead, true, kPortHungUp);
        ok = false;
      }
      if (ok && (wantWrite || (re & POLLOUT))) WritePort();
    }
  }
  PollModem(now);
  UpdateRates(now);
}
