#include "FileSend.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "AtChannel.h"
#include "ByteRing.h"
#include "GlobalLock.h"
#include "SerialPort.h"
#include "ToolFile.h"

namespace {

constexpr int kAnswerMax = 4095;
constexpr uint32_t kRoomWaitMs = 1000;
constexpr uint32_t kChunkPauseMs = 30;

class ChannelTransfer final : public ITransferChannel {
 public:
  explicit ChannelTransfer(std::shared_ptr<CAtChannel> ch) : m_ch(std::move(ch)) {}
  int TxFree() override { return m_ch ? m_ch->TxFree() : -1; }
  int Write(std::string_view bytes) override { return m_ch ? m_ch->Write(bytes, false) : -1; }
  int Read(std::string& out, int max) override {
    out.clear();
    return m_ch ? m_ch->Read(out, max, false) : -1;
  }
  int TxFlush() override {
    uint32_t dropped = 0;
    if (!m_ch || m_ch->TxFlush(&dropped)) return -1;
    return static_cast<int>(dropped);
  }
  int WaitSent(uint32_t ms) override { return m_ch ? m_ch->WaitTxSent(ms) : -1; }
  uint32_t LineSpeed() override {
    std::string speed;
    return m_ch && m_ch->GetSpeed(speed) == 0 ? ParseSpeed(speed) : 0;
  }

 private:
  std::shared_ptr<CAtChannel> m_ch;
};

enum class Room { Enough, Cancelled, Stopped, Closed };

// Waits while the transmit ring is nearly full; a closed channel, Cancel or
// Stop ends the wait.
Room WaitForRoom(ITransferChannel& ch, TransferSignals& control) {
  int room = ch.TxFree();
  if (room > kTxLowMark) return Room::Enough;
  for (;;) {
    if (room < 0) return Room::Closed;
    if (room >= kTxHighMark) return Room::Enough;
    control.Pause(kRoomWaitMs);
    if (control.Stopped()) return Room::Stopped;
    if (control.Cancelled()) return Room::Cancelled;
    room = ch.TxFree();
  }
}

// After the last chunk: waits until the device has taken what is still
// queued, in short slices so that Cancel, Stop and a closed channel end it
// at once. Until it has found the file taken, a Cancel or Stop (even one
// that came in the last pause) cuts the transfer as anywhere before.
int WaitWholeFileTaken(ITransferChannel& ch, TransferSignals& control) {
  constexpr uint32_t kSliceMs = 20;
  const int room = ch.TxFree();
  if (room < 0) return kTransferShortWrite;
  const uint64_t queued =
      static_cast<uint32_t>(room) < ByteRing::kCapacity ? ByteRing::kCapacity - static_cast<uint32_t>(room) : 0;
  const uint64_t bound = TxDrainBoundMs(queued, ch.LineSpeed());
  const uint64_t start = control.NowMs();
  for (;;) {
    if (control.Stopped()) return kTransferStopped;
    if (control.Cancelled()) return kTransferCancelled;
    const int taken = ch.WaitSent(kSliceMs);
    if (taken == 0) return kTransferSent;
    if (taken != -2) return kTransferShortWrite;
    if (control.NowMs() - start >= bound) return kTransferNotTaken;
  }
}

}  // namespace

uint64_t TxDrainBoundMs(uint64_t queued, uint32_t bitsPerSecond) {
  const uint64_t bps = bitsPerSecond ? bitsPerSecond : kTxDrainSpeedUnknown;
  return (queued * 15 * 1000 + bps - 1) / bps + kTxDrainMarginMs;
}

std::shared_ptr<ITransferChannel> MakeChannelTransfer(std::shared_ptr<CAtChannel> channel) {
  return std::make_shared<ChannelTransfer>(std::move(channel));
}

TransferSignals::TransferSignals(IClock* clock) : m_clock(clock ? clock : &SteadyClock::Instance()) {}

void TransferSignals::Cancel() {
  std::lock_guard<std::mutex> lk(m_mu);
  m_cancelled = true;
  m_cv.notify_all();
}

void TransferSignals::Stop() {
  std::lock_guard<std::mutex> lk(m_mu);
  m_stopped = true;
  m_cv.notify_all();
}

void TransferSignals::Pause(uint32_t ms) {
  std::unique_lock<std::mutex> lk(m_mu);
  m_clock->WaitOn(m_cv, lk, ms, [this] { return m_cancelled.load() || m_stopped.load(); });
}

namespace {

// The file's bytes lately queued, kept as far back as the ring can hold
// them unsent plus the longest line erased: enough to find where the line
// the module was on began, wherever the flush cut what was queued.
class SentBytes {
 public:
  SentBytes() : m_buf(kSize) {}
  void Add(std::string_view bytes) {
    for (const char c : bytes) m_buf[m_end++ & (kSize - 1)] = c;
  }
  // How many of the first `end` bytes queued come after their last CR: the
  // line the module holds when just those reached it; kLineEraseMax + 1 for
  // a longer one. A line whose start is no longer kept counts as
  // kLineEraseMax: backspaces never run anything.
  uint64_t LineBefore(uint64_t end) const {
    const uint64_t known = m_end > kSize ? m_end - kSize : 0;
    for (uint64_t n = 0; n <= kLineEraseMax; ++n) {
      if (n == end) return n;  // a transfer starts on an empty line
      const uint64_t at = end - n - 1;
      if (at < known) return kLineEraseMax;
      if (m_buf[at & (kSize - 1)] == '\r') return n;
    }
    return kLineEraseMax + 1;
  }

 private:
  static constexpr uint64_t kSize = 2 * uint64_t{ByteRing::kSize};
  std::vector<char> m_buf;
  uint64_t m_end = 0;
};

// A transfer that stopped before the device took the size announced. What
// was still queued of it must not reach the module after the end was
// reported. When the program cut it (Cancel, a file that shrank or could not
// be read, a device that did not take the end in time),
// Transfer Data also left the module the file's bytes after their last CR:
// the next command would be appended to them and not be understood, so
// they are erased without being run. Only the bytes the channel had passed
// on before the flush reached the module: its line is counted up to there,
// not up to what was queued. The erase is waited out, so that the next
// exchange's flush cannot drop it.
void EndCutTransfer(const FileSendParam& p, TransferSignals& control, int result, const SentBytes* sentBytes,
                    uint64_t sent) {
  ITransferChannel& ch = *p.channel;
  const bool erase = sentBytes && (result == kTransferCancelled || result == kTransferFileChanged ||
                                   result == kTransferFileError || result == kTransferNotTaken);
  {
    std::lock_guard<std::recursive_mutex> lk(g_serialLock);
    const int dropped = ch.TxFlush();
    if (!erase || dropped < 0) return;
    const uint64_t line = sentBytes->LineBefore(sent - std::min<uint64_t>(sent, static_cast<uint64_t>(dropped)));
    if (line == 0) return;
    // More than the upper bound of what is there does no harm: a backspace
    // on an empty command line is ignored.
    ch.Write(line <= kLineEraseMax ? std::string(line, '\b') : std::string("\r"));
  }
  constexpr uint32_t kStepMs = 10;
  for (uint32_t waited = 0; waited < kEraseDrainMs; waited += kStepMs) {
    const int room = ch.TxFree();
    if (room < 0 || static_cast<uint32_t>(room) >= ByteRing::kCapacity) return;
    control.Sleep(kStepMs);
  }
}

}  // namespace

int FileSendWorker(const FileSendParam& p, TransferSignals& control, ITransferReport& report) {
  ToolFile file;
  std::string reason;
  if (!p.channel || !file.Open(p.path, kMaxToolFileSize, reason)) {
    report.Done(kTransferFileError);
    return kTransferFileError;
  }
  // Changed between the choice and this start: the size announced is wrong.
  if (file.Size() != p.size) {
    report.Done(kTransferFileChanged);
    return kTransferFileChanged;
  }
  ITransferChannel& ch = *p.channel;
  const int64_t count = TransferChunkCount(p.size);
  const int64_t step = TransferProgressStep(count);
  int64_t index = 0;
  uint64_t sent = 0;
  // Transfer Data only: what the erase of a cut line is counted on.
  std::unique_ptr<SentBytes> sentBytes = p.eraseCutLine ? std::make_unique<SentBytes>() : nullptr;
  int result = kTransferSent;
  char chunk[kTransferChunk];
  std::string answer;
  for (;;) {
    const Room room = WaitForRoom(ch, control);
    if (room == Room::Closed) {
      result = kTransferShortWrite;
      break;
    }
    if (room == Room::Stopped) {
      result = kTransferStopped;
      break;
    }
    if (room == Room::Cancelled) {
      result = kTransferCancelled;
      break;
    }
    // Never past the size announced: what the file gained meanwhile would
    // reach the module's command interpreter after an application.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kTransferChunk, p.size - sent));
    const int64_t got = file.ReadAt(sent, chunk, want);
    if (got < 0) {
      result = kTransferFileError;
      break;
    }
    if (static_cast<size_t>(got) < want) {  // it shrank under the transfer
      result = kTransferFileChanged;
      break;
    }
    const int n = static_cast<int>(got);
    {
      std::lock_guard<std::recursive_mutex> lk(g_serialLock);
      if (ch.Write(std::string_view(chunk, static_cast<size_t>(n))) != n) {
        result = kTransferShortWrite;
        ch.TxFlush();  // what did fit is dropped with the rest
        break;
      }
      if (ch.Read(answer, kAnswerMax) > 0) Echo(p.terminal, answer);
    }
    sent += static_cast<uint64_t>(n);
    if (sentBytes) sentBytes->Add(std::string_view(chunk, static_cast<size_t>(n)));
    if (control.Cancelled()) {
      result = kTransferCancelled;
      break;
    }
    if (index % step == 0) report.Progress(index, count);
    if (++index > count) index = count;
    control.Pause(kChunkPauseMs);
    if (control.Stopped()) {
      result = kTransferStopped;
      break;
    }
    if (n <= 0) break;
  }
  if (result == kTransferSent) {
    // Grown, or shrunk after its last bytes were read: the size announced
    // is queued all the same and goes out as a whole file does (an
    // application's end takes the module out of its data mode).
    const bool changed = file.CurrentSize() != static_cast<int64_t>(p.size);
    // The whole file is queued; the end of it may not have left the ring.
    result = WaitWholeFileTaken(ch, control);
    if (result == kTransferSent && changed)
      result = kTransferFileChanged;
    else if (result != kTransferSent && result != kTransferShortWrite)
      EndCutTransfer(p, control, result, sentBytes.get(), sent);
  } else if (result != kTransferShortWrite) {  // a short write flushed already
    // Also when the whole size was queued: what the device has not taken
    // is dropped, and the line erased, as at any other cut.
    EndCutTransfer(p, control, result, sentBytes.get(), sent);
  }
  report.Done(result);
  return result;
}

bool CFileTransfer::Start(FileSendParam p, ITransferReport& report, IClock* clock) {
  if (m_thread.joinable()) return false;
  m_signals = std::make_unique<TransferSignals>(clock);
  TransferSignals* control = m_signals.get();
  m_thread = std::thread([p = std::move(p), control, &report] { FileSendWorker(p, *control, report); });
  return true;
}

void CFileTransfer::Cancel() {
  if (m_thread.joinable() && m_signals) m_signals->Cancel();
}

void CFileTransfer::StopAndJoin() {
  if (m_signals) m_signals->Stop();
  Join();
}

void CFileTransfer::Join() {
  if (m_thread.joinable()) m_thread.join();
}
