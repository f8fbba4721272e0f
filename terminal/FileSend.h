#pragma once
// Sending a file to the module as raw bytes, 256 at a time, on a worker
// thread of its own: the worker, what it reports, its cancel and stop
// signals and the object that owns and joins its thread.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "AtLink.h"
#include "Clock.h"

class CAtChannel;

// Results the worker ends with.
enum TransferResult : int {
  kTransferSent = 0,        // the whole file was taken by the device (on its way to the port)
  kTransferFileError = 1,   // the file's size cannot be read, or it cannot be opened
  kTransferShortWrite = 2,  // the channel took fewer bytes than the chunk held (or is closed)
  kTransferStopped = 3,     // stopped from outside (Disconnect, the end of the program)
  kTransferCancelled = 4,   // the progress window's Cancel
  kTransferFileChanged = 5, // the file grew or shrank: it no longer has the size announced
  kTransferNotTaken = 6,    // the device did not take the file's last queued bytes in time
};

constexpr int kTransferChunk = 256;
// A multiple of 256 gets one more, empty, chunk: the pass that finds the end.
inline int64_t TransferChunkCount(uint64_t size) { return static_cast<int64_t>(size / kTransferChunk) + 1; }
// Progress is reported for every step-th chunk, about 20 times a transfer.
inline int64_t TransferProgressStep(int64_t chunks) { return chunks / 20 + 1; }

// The channel as the worker uses it. Any thread.
class ITransferChannel {
 public:
  virtual ~ITransferChannel() = default;
  // Free room in the transmit ring; negative when the channel is closed.
  virtual int TxFree() = 0;
  // Number of bytes queued; negative when the channel is closed.
  virtual int Write(std::string_view bytes) = 0;
  // Replaces out with up to max received bytes; the count (negative: closed).
  virtual int Read(std::string& out, int max) = 0;
  // Drops what is still queued: how many bytes that was, all of them after
  // every byte already on its way to the module (negative: closed).
  virtual int TxFlush() = 0;
  // Waits up to ms for the device to take every queued byte: 0 when it has,
  // -2 when ms passed first, -1 when the channel is closed.
  virtual int WaitSent(uint32_t ms) = 0;
  // The port's speed in bits a second; 0 when it has none (SPI).
  virtual uint32_t LineSpeed() = 0;
};

// ITransferChannel over the connection's channel, which it keeps alive.
std::shared_ptr<ITransferChannel> MakeChannelTransfer(std::shared_ptr<CAtChannel> channel);

// What the worker reports, from its own thread; implementations hand it to
// the user-interface thread without waiting for it.
class ITransferReport {
 public:
  virtual ~ITransferReport() = default;
  virtual void Progress(int64_t index, int64_t count) = 0;
  // Once, when the worker ends.
  virtual void Done(int result) = 0;
};

// The progress window's Cancel and the stop from outside; both cut the
// worker's pauses short.
class TransferSignals {
 public:
  explicit TransferSignals(IClock* clock = nullptr);
  void Cancel();
  void Stop();
  bool Cancelled() const { return m_cancelled.load(); }
  bool Stopped() const { return m_stopped.load(); }
  // Waits ms, or less when Cancel or Stop come.
  void Pause(uint32_t ms);
  // Waits ms whatever comes (the last steps after a Cancel).
  void Sleep(uint32_t ms) { m_clock->SleepMs(ms); }
  uint64_t NowMs() { return m_clock->NowMs(); }

 private:
  IClock* m_clock;
  std::mutex m_mu;
  std::condition_variable m_cv;
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_stopped{false};
};

struct FileSendParam {
  std::string path;
  // The size shown and announced: exactly this many bytes go out, and a
  // file that has another size, before or after, ends the transfer with
  // kTransferFileChanged.
  uint64_t size = 0;
  std::shared_ptr<ITransferChannel> channel;
  IEchoSink* terminal = nullptr;  // the module's answers are shown when set
  // The bytes go to the module's command interpreter (Transfer Data, not an
  // application download, whose bytes the module counts): a transfer cut
  // short erases the unfinished command line it left there.
  bool eraseCutLine = false;
};

// A cut line up to this long is erased with backspaces; a longer one is
// past the command line of any module, which refuses it whole at its CR.
constexpr uint64_t kLineEraseMax = 4096;
// How long the end of a cut transfer waits for its erase to leave the ring.
constexpr uint32_t kEraseDrainMs = 5000;

// A whole file is reported sent only once the device has taken the last of
// it from the transmit ring: the next exchange's flush would drop the rest
// (the end of an application, which leaves the module in its data mode).
// The wait is bounded by the time what is queued needs at the port's speed,
// counted at 15 bit times a byte (the widest frame, 12, and a quarter
// more), plus a margin; a port without a speed counts as the slowest one.
constexpr uint32_t kTxDrainMarginMs = 3000;
constexpr uint32_t kTxDrainSpeedUnknown = 9600;
uint64_t TxDrainBoundMs(uint64_t queued, uint32_t bitsPerSecond);

// The free-room marks of the transmit ring: at or below the low one the
// worker waits, in 1000 ms steps, until the room is back to the high one.
constexpr int kTxLowMark = 0x40000;
constexpr int kTxHighMark = 0x90000;

// The whole transfer on the calling thread. Each chunk is written under
// g_serialLock, with the answer read so far shown; then the cancel flag,
// progress, a 30 ms pause and the stop flag. Every wait ends on Cancel,
// Stop or a closed channel. After the last chunk it waits (bounded, see
// TxDrainBoundMs) for the device to take what is still queued. A transfer
// that ends before the whole file was taken drops what is still queued of
// it: a Cancel or Stop cuts it until the worker has found the file taken,
// even once the whole size is queued. Reports Done with the result and
// returns it.
int FileSendWorker(const FileSendParam& p, TransferSignals& control, ITransferReport& report);

// Owns the worker's thread: started once per transfer, joined always.
class CFileTransfer {
 public:
  CFileTransfer() = default;
  ~CFileTransfer() { StopAndJoin(); }
  CFileTransfer(const CFileTransfer&) = delete;
  CFileTransfer& operator=(const CFileTransfer&) = delete;

  // False when a worker still runs. report must outlive the worker.
  bool Start(FileSendParam p, ITransferReport& report, IClock* clock = nullptr);
  bool Running() const { return m_thread.joinable(); }
  // The progress window's Cancel: the worker ends after its chunk.
  void Cancel();
  // Ends a running worker from outside and waits for it.
  void StopAndJoin();
  // After the worker's Done: waits for its thread to return.
  void Join();

 private:
  std::unique_ptr<TransferSignals> m_signals;
  std::thread m_thread;
};
