#include "FileSend.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include "AtChannel.h"
#include "GlobalLock.h"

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
  void TxFlush() override {
    if (m_ch) m_ch->TxFlush();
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

}  // namespace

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

int FileSendWorker(const FileSendParam& p, TransferSignals& control, ITransferReport& report) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(p.path, ec);
  std::ifstream file;
  if (!ec) file.open(p.path, std::ios::binary);
  if (ec || !file.is_open() || !p.channel) {
    report.Done(kTransferFileError);
    return kTransferFileError;
  }
  ITransferChannel& ch = *p.channel;
  const int64_t count = TransferChunkCount(size);
  const int64_t step = TransferProgressStep(count);
  int64_t index = 0;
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
    file.read(chunk, kTransferChunk);
    const int n = static_cast<int>(file.gcount());
    {
      std::lock_guard<std::recursive_mutex> lk(g_serialLock);
      if (ch.Write(std::string_view(chunk, static_cast<size_t>(n))) != n) {
        result = kTransferShortWrite;
        ch.TxFlush();  // what did fit is dropped with the rest
        break;
      }
      if (ch.Read(answer, kAnswerMax) > 0) Echo(p.terminal, answer);
    }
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
