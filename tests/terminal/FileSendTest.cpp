// The transfer worker against a fake channel: chunks, progress, answers,
// the free-room wait, and every way it ends. Its pauses run on a fake
// clock, so no test waits for real time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "ByteRing.h"
#include "FakeClock.h"
#include "FileSend.h"
#include "GlobalLock.h"

namespace {

namespace fs = std::filesystem;

struct FakeTransferChannel : ITransferChannel {
  int TxFree() override {
    ++roomReads;
    if (closed) return -1;
    if (!room.empty()) {
      const int r = room.front();
      if (room.size() > 1) room.erase(room.begin());
      return r;
    }
    return 1 << 20;
  }
  int Write(std::string_view bytes) override {
    // Writes happen under the AT lock: another thread could not take it now.
    lockedOnWrite = lockedOnWrite && !LockFreeElsewhere();
    ++writes;
    if (onWrite) onWrite(writes);
    if (closed) return -1;
    const int n = shortAt == writes ? static_cast<int>(bytes.size()) / 2 : static_cast<int>(bytes.size());
    sent.append(bytes.substr(0, static_cast<size_t>(n)));
    return n;
  }
  int Read(std::string& out, int max) override {
    out = answers.empty() ? std::string() : answers.substr(0, static_cast<size_t>(max));
    answers.erase(0, out.size());
    return static_cast<int>(out.size());
  }
  // The last `unsent` bytes written had not gone out yet: the flush drops them.
  int TxFlush() override {
    ++flushes;
    const size_t dropped = std::min(unsent, sent.size());
    sent.resize(sent.size() - dropped);
    unsent = 0;
    room.clear();  // the ring is empty
    return closed ? -1 : static_cast<int>(dropped);
  }
  // The `unsent` bytes leave the ring at fake time takesAt (0: they had
  // already); a wait passes its time on the clock.
  int WaitSent(uint32_t ms) override {
    ++sentWaits;
    if (closed) return -1;
    if (unsent == 0 || takesAt == 0) {
      unsent = 0;
      return 0;
    }
    const uint64_t now = clock->NowMs();
    if (takesAt <= now + ms) {
      clock->SleepMs(takesAt > now ? takesAt - now : 0);
      unsent = 0;
      return 0;
    }
    clock->SleepMs(ms);
    return closed ? -1 : -2;
  }
  uint32_t LineSpeed() override { return speed; }

  static bool LockFreeElsewhere() {
    bool free = false;
    std::thread t([&] {
      free = g_serialLock.try_lock();
      if (free) g_serialLock.unlock();
    });
    t.join();
    return free;
  }

  std::vector<int> room;  // TxFree readings in order; the last repeats
  int roomReads = 0;
  bool closed = false;
  int shortAt = 0;  // the write that takes only half its bytes
  int writes = 0;
  bool lockedOnWrite = true;
  std::function<void(int)> onWrite;
  std::string sent, answers;
  int flushes = 0;
  size_t unsent = 0;
  IClock* clock = nullptr;
  uint64_t takesAt = 0;
  int sentWaits = 0;
  uint32_t speed = 115200;
};

struct RecordingReport : ITransferReport {
  void Progress(int64_t index, int64_t count) override { progress.emplace_back(index, count); }
  void Done(int result) override { done.push_back(result); }
  std::vector<std::pair<int64_t, int64_t>> progress;
  std::vector<int> done;
};

struct EchoRecorder : IEchoSink {
  void ShowReceivedData(std::string_view b) override { shown.append(b); }
  std::string shown;
};

class FileSend : public ::testing::Test {
 protected:
  std::string MakeFile(size_t size) {
    const fs::path path = dir / ("f" + std::to_string(size) + ".bin");
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 7 + 3) % 256);
    std::ofstream(path, std::ios::binary) << bytes;
    content = bytes;
    return path.string();
  }
  // The size announced is the file's (0 for a missing one).
  static uint64_t SizeOf(const std::string& path) {
    std::error_code ec;
    const uint64_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
  }
  int Run(const std::string& path, IEchoSink* sink = nullptr) {
    FileSendParam p{path, SizeOf(path), channel, sink};
    return FileSendWorker(p, signals, report);
  }
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir = fs::temp_directory_path() / ("filesend_" + std::to_string(::getpid()));
  std::shared_ptr<FakeTransferChannel> channel = std::make_shared<FakeTransferChannel>();
  FakeClock clock;
  TransferSignals signals{&clock};
  RecordingReport report;
  std::string content;
};

TEST_F(FileSend, WholeFilesByteExactWithTheirProgress) {
  struct Case {
    size_t size;
    int64_t chunks;
    int passes;                       // the last one reads nothing
    std::vector<int64_t> progressAt;  // empty: every step of 21
  };
  const Case cases[] = {
      {0, 1, 1, {0}},
      // 256 and 44 bytes, then the end: the index stops at the count.
      {300, 2, 3, {0, 1, 2}},
      {512, 3, 3, {0, 1, 2}},
      {102400, 401, 401, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    channel = std::make_shared<FakeTransferChannel>();
    report = RecordingReport();
    const uint64_t t0 = clock.NowMs();
    EXPECT_EQ(Run(MakeFile(c.size)), kTransferSent);
    EXPECT_EQ(channel->sent, content);
    EXPECT_EQ(channel->writes, c.passes);
    EXPECT_EQ(TransferChunkCount(c.size), c.chunks);
    std::vector<int64_t> expected = c.progressAt;
    if (expected.empty())
      for (int64_t i = 0; i <= 399; i += 21) expected.push_back(i);
    std::vector<int64_t> at;
    for (auto [index, count] : report.progress) {
      at.push_back(index);
      EXPECT_EQ(count, c.chunks);
    }
    EXPECT_EQ(at, expected);
    EXPECT_EQ(report.done, std::vector<int>{kTransferSent});
    EXPECT_EQ(clock.NowMs() - t0, static_cast<uint64_t>(30 * c.passes));  // 30 ms after each pass
    EXPECT_TRUE(channel->lockedOnWrite);
  }
}

TEST_F(FileSend, AnswersAreShownAsTheyCome) {
  channel->answers = "\r\nOK\r\n";
  EchoRecorder sink;
  EXPECT_EQ(Run(MakeFile(10), &sink), kTransferSent);
  EXPECT_EQ(sink.shown, "\r\nOK\r\n");
}

TEST_F(FileSend, EndingsAndTheirResults) {
  const std::string path = MakeFile(2000);  // 8 chunks of data, then the empty one

  // A chunk that does not fit: 2, the rest dropped, nothing more written.
  channel->shortAt = 3;
  EXPECT_EQ(Run(path), kTransferShortWrite);
  EXPECT_EQ(channel->writes, 3);
  EXPECT_EQ(channel->flushes, 1);
  EXPECT_EQ(report.done, std::vector<int>{kTransferShortWrite});

  // Cancel during the third chunk: that chunk goes out, its progress does not.
  channel = std::make_shared<FakeTransferChannel>();
  report = RecordingReport();
  TransferSignals cancelling(&clock);
  channel->onWrite = [&](int n) {
    if (n == 3) cancelling.Cancel();
  };
  FileSendParam p{path, SizeOf(path), channel, nullptr};
  EXPECT_EQ(FileSendWorker(p, cancelling, report), kTransferCancelled);
  EXPECT_EQ(channel->writes, 3);
  EXPECT_EQ(report.progress.size(), 2u);

  // The stop signal after a chunk: 3.
  channel = std::make_shared<FakeTransferChannel>();
  report = RecordingReport();
  TransferSignals stopping(&clock);
  channel->onWrite = [&](int n) {
    if (n == 2) stopping.Stop();
  };
  FileSendParam q{path, SizeOf(path), channel, nullptr};
  EXPECT_EQ(FileSendWorker(q, stopping, report), kTransferStopped);
  EXPECT_EQ(channel->writes, 2);

  // A missing file: 1, nothing written.
  channel = std::make_shared<FakeTransferChannel>();
  report = RecordingReport();
  EXPECT_EQ(Run((dir / "missing.bin").string()), kTransferFileError);
  EXPECT_EQ(channel->writes, 0);
  EXPECT_EQ(report.done, std::vector<int>{kTransferFileError});
  EXPECT_TRUE(report.progress.empty());

  // The channel closed under the worker: 2.
  channel->closed = true;
  EXPECT_EQ(Run(path), kTransferShortWrite);
}

TEST_F(FileSend, AFileThatChangesEndsWithItsResultAndNothingPastTheSizeAnnouncedGoesOut) {
  struct Case {
    const char* name;
    int atWrite;       // the change comes after this write (0: before the start)
    int64_t newSize;   // the file's size after it
    size_t sentBytes;  // of the 1000 announced
    // The last 232 bytes, once queued, leave the ring this much later
    // (0: at once; UINT64_MAX: never, and Cancel comes 100 ms into the wait).
    uint64_t endTakenAfter = 0;
    int result = kTransferFileChanged;
  };
  const Case cases[] = {
      {"larger before the start", 0, 1200, 0},
      {"grown during", 2, 1300, 1000},
      {"shrunk during", 2, 300, 512},
      {"shrunk after its last bytes", 4, 300, 1000},
      // All of the size announced is queued: it goes out as a whole file does.
      {"grown during, its end taken late", 2, 1300, 1000, 700},
      {"grown during, cancelled while its end waits", 2, 1300, 768, UINT64_MAX, kTransferCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = MakeFile(1000);
    const std::string announced = content;
    channel = std::make_shared<FakeTransferChannel>();
    channel->clock = &clock;
    report = RecordingReport();
    TransferSignals control(&clock);
    auto change = [&] {
      std::string bytes = announced;
      bytes.resize(static_cast<size_t>(c.newSize), 'A');
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    if (c.atWrite == 0) change();
    uint64_t lastChunk = 0;
    channel->onWrite = [&](int n) {
      if (n == c.atWrite) change();
      if (n != 4 || !c.endTakenAfter) return;
      channel->unsent = 232;
      lastChunk = clock.NowMs();
      channel->takesAt = c.endTakenAfter == UINT64_MAX ? UINT64_MAX : lastChunk + c.endTakenAfter;
      if (c.endTakenAfter == UINT64_MAX) clock.After(2 * 30 + 100, [&control] { control.Cancel(); });
    };
    FileSendParam p{path, 1000, channel, nullptr};
    EXPECT_EQ(FileSendWorker(p, control, report), c.result);
    EXPECT_EQ(channel->sent, announced.substr(0, c.sentBytes));
    EXPECT_EQ(report.done, std::vector<int>{c.result});
    if (c.result == kTransferFileChanged && c.sentBytes == announced.size()) {
      EXPECT_GE(clock.NowMs() - lastChunk, c.endTakenAfter);  // reported once the device took it
      EXPECT_EQ(channel->flushes, 0);
    }
  }
}

TEST_F(FileSend, ATransferCutShortDropsWhatIsQueuedAndErasesTheHalfLineItLeft) {
  // 300 bytes, CR at 99: after the first chunk the module holds 156 bytes
  // of an unfinished line. 5000 bytes without a CR: a line past any module's.
  std::string lines(300, 'x');
  lines[99] = '\r';
  // CRs at 99 and 500: what the module holds depends on where the flush cut
  // the queue, not on what was queued (11 bytes after the last CR).
  std::string late(600, 'x');
  late[99] = late[500] = '\r';
  struct Case {
    const char* name;
    std::string file;
    bool commands;  // Transfer Data, not an application
    bool stop;      // Disconnect instead of Cancel
    int atWrite;
    size_t unsent;      // of what was queued, still in the ring at the flush
    std::string after;  // what went out after the chunks
    bool inPause = false;  // in the pause after that write, not at its check
  };
  const Case cases[] = {
      {"cancelled", lines, true, false, 1, 0, std::string(156, '\b')},
      {"cancelled at a line end", std::string(255, 'x') + "\r" + std::string(100, 'x'), true, false, 1, 0, ""},
      {"cancelled past a command line's length", std::string(5000, 'x'), true, false, 17, 0, "\r"},
      {"cancelled, the last chunk and its CR not sent", late, true, false, 2, 256, std::string(156, '\b')},
      {"cancelled, a CR not sent", late, true, false, 2, 100, std::string(312, '\b')},
      {"cancelled, the line end sent but what followed not", late, true, false, 2, 11, ""},
      {"cancelled, nothing sent", late, true, false, 2, 512, ""},
      {"cancelled, a CR not sent after a line past a command line's length",
       std::string(5000, 'x') + "\r" + std::string(1000, 'x'), true, false, 20, 200, "\r"},
      {"application cancelled", lines, false, false, 1, 0, ""},
      {"application cancelled, its last chunk not sent", late, false, false, 2, 100, ""},
      {"stopped", lines, true, true, 1, 0, ""},
      // The whole size queued (256 + 44 bytes, then the pass that finds the
      // end): a Cancel cuts it all the same until the device took it.
      {"cancelled at the last chunk", lines, true, false, 2, 0, std::string(200, '\b')},
      {"cancelled at the last chunk, not sent", lines, true, false, 2, 44, std::string(156, '\b')},
      {"cancelled in the pass that finds the end", lines, true, false, 3, 0, std::string(200, '\b')},
      {"cancelled in the pause after the end", lines, true, false, 3, 0, std::string(200, '\b'), true},
      {"application cancelled at the last chunk, not sent", lines, false, false, 2, 44, ""},
      {"stopped at the last chunk, not sent", lines, true, true, 2, 44, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "cut.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.file;
    channel = std::make_shared<FakeTransferChannel>();
    TransferSignals control(&clock);
    channel->onWrite = [&](int n) {
      if (n != c.atWrite) return;
      channel->unsent = c.unsent;
      auto cut = [&control, stop = c.stop] { stop ? control.Stop() : control.Cancel(); };
      if (c.inPause)
        clock.After(10, cut);
      else
        cut();
    };
    FileSendParam p{path.string(), c.file.size(), channel, nullptr, c.commands};
    EXPECT_EQ(FileSendWorker(p, control, report), c.stop ? kTransferStopped : kTransferCancelled);
    const size_t queued = std::min(c.file.size(), static_cast<size_t>(c.atWrite) * kTransferChunk);
    EXPECT_EQ(channel->sent, c.file.substr(0, queued - c.unsent) + c.after);
    EXPECT_EQ(channel->flushes, 1);  // the rest of the file, queued, does not go out
    EXPECT_TRUE(channel->lockedOnWrite);
  }
}

TEST_F(FileSend, AWholeFileIsSentOnlyOnceTheDeviceTookItsEndAndTheWaitIsBounded) {
  // 2000 bytes of lines 100 long, all queued; 1450 of them still in the ring
  // once the last chunk is queued: 50 bytes after the last CR reached the
  // module.
  std::string lines;
  while (lines.size() < 2000) lines += std::string(99, 'x') + "\r";
  constexpr size_t kUnsent = 1450;
  constexpr int kPasses = 9;  // 8 chunks of data (the last 208 bytes), then the empty pass
  struct Case {
    const char* name;
    bool commands;      // Transfer Data, not an application
    uint32_t speed;     // the port's; 0 none
    uint64_t takesAt;   // after the last chunk; 0 never
    std::string event;  // at 500 ms into the wait: cancel, stop, close
    int result;
    uint64_t waited;  // ms after the last chunk
    std::string after;
  };
  // 1450 bytes at 115200 bit/s, 15 bit times each: 189 ms; at 9600: 2266 ms.
  const Case cases[] = {
      {"taken late", true, 115200, 2000, "", kTransferSent, 2000, ""},
      {"application taken late", false, 9600, 4000, "", kTransferSent, 4000, ""},
      {"never taken", true, 115200, 0, "", kTransferNotTaken, 3200, std::string(50, '\b')},
      {"never taken, no speed", true, 0, 0, "", kTransferNotTaken, 5280, std::string(50, '\b')},
      {"application never taken", false, 9600, 0, "", kTransferNotTaken, 5280, ""},
      {"cancelled in the wait", true, 9600, 0, "cancel", kTransferCancelled, 500, std::string(50, '\b')},
      {"application cancelled in the wait", false, 9600, 0, "cancel", kTransferCancelled, 500, ""},
      {"stopped in the wait", true, 9600, 0, "stop", kTransferStopped, 500, ""},
      {"closed in the wait", true, 9600, 0, "close", kTransferShortWrite, 500, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "lines.txt";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << lines;
    channel = std::make_shared<FakeTransferChannel>();
    channel->clock = &clock;
    channel->speed = c.speed;
    channel->room = {static_cast<int>(ByteRing::kCapacity - kUnsent)};
    report = RecordingReport();
    TransferSignals control(&clock);
    uint64_t lastChunk = 0;
    channel->onWrite = [&](int n) {
      if (n != kPasses) return;
      channel->unsent = kUnsent;
      lastChunk = clock.NowMs() + 30;
      channel->takesAt = c.takesAt ? lastChunk + c.takesAt : UINT64_MAX;
      auto* ch = channel.get();
      const std::string event = c.event;
      if (!event.empty())
        clock.After(30 + 500, [&control, ch, event] {
          if (event == "cancel") control.Cancel();
          if (event == "stop") control.Stop();
          if (event == "close") ch->closed = true;
        });
    };
    FileSendParam p{path.string(), lines.size(), channel, nullptr, c.commands};
    EXPECT_EQ(FileSendWorker(p, control, report), c.result);
    EXPECT_EQ(report.done, std::vector<int>{c.result});
    const bool taken = c.result == kTransferSent;
    // Waited until the device took it, or the bound, a cut or the close;
    // Cancel, Stop and the close end the wait within a slice.
    EXPECT_GE(clock.NowMs() - lastChunk, c.waited);
    EXPECT_LT(clock.NowMs() - lastChunk, c.waited + 25);
    EXPECT_GT(channel->sentWaits, 1);
    // What the device did not take is dropped (a closed channel drops itself).
    EXPECT_EQ(channel->flushes, taken || c.event == "close" ? 0 : 1);
    EXPECT_EQ(channel->sent, (taken || c.event == "close" ? lines : lines.substr(0, lines.size() - kUnsent)) + c.after);
  }
  EXPECT_EQ(TxDrainBoundMs(0, 115200), 3000u);
  EXPECT_EQ(TxDrainBoundMs(1450, 115200), 3189u);
  EXPECT_EQ(TxDrainBoundMs(1450, 0), TxDrainBoundMs(1450, 9600));
  EXPECT_EQ(TxDrainBoundMs(1450, 9600), 5266u);
  EXPECT_EQ(TxDrainBoundMs(1u << 20, 9600), 1641400u);
}

TEST_F(FileSend, NearlyFullRingWaitsForRoomAndEveryWaitEnds) {
  const std::string path = MakeFile(600);
  // At the low mark it waits in 1000 ms steps until the high mark is back;
  // no chunk is read in the pass that waited.
  channel->room = {kTxLowMark, kTxLowMark + 1, kTxHighMark - 1, kTxHighMark, 1 << 20};
  const uint64_t t0 = clock.NowMs();
  EXPECT_EQ(Run(path), kTransferSent);
  EXPECT_EQ(channel->sent, content);
  EXPECT_EQ(clock.NowMs() - t0, 3 * 1000u + 4 * 30u);  // 256, 256, 88 and the end

  // The ring never drains: Cancel, Stop and a closed channel each end the wait.
  struct Case {
    const char* how;
    int result;
  };
  for (const Case c : {Case{"cancel", kTransferCancelled}, Case{"stop", kTransferStopped},
                       Case{"close", kTransferShortWrite}}) {
    SCOPED_TRACE(c.how);
    channel = std::make_shared<FakeTransferChannel>();
    channel->room = {0};
    TransferSignals s(&clock);
    const std::string how = c.how;
    auto* ch = channel.get();
    clock.After(5000, [&s, how, ch] {
      if (how == "cancel") s.Cancel();
      if (how == "stop") s.Stop();
      if (how == "close") ch->closed = true;
    });
    FileSendParam p{path, SizeOf(path), channel, nullptr};
    EXPECT_EQ(FileSendWorker(p, s, report), c.result);
    EXPECT_EQ(channel->writes, 0);
  }
}

TEST_F(FileSend, OwnedThreadIsJoinedOnStopAndCancelReachesIt) {
  // Real time here: the worker runs on its own thread; Stop cuts its pauses.
  const std::string path = MakeFile(256 * 1000);  // 30 s at full pace
  CFileTransfer transfer;
  struct Waiting : ITransferReport {
    void Progress(int64_t, int64_t) override {}
    void Done(int r) override { result = r; }
    std::atomic<int> result{-1};
  } waiting;
  ASSERT_TRUE(transfer.Start({path, SizeOf(path), channel, nullptr}, waiting));
  EXPECT_TRUE(transfer.Running());
  EXPECT_FALSE(transfer.Start({path, SizeOf(path), channel, nullptr}, waiting));
  transfer.StopAndJoin();
  EXPECT_FALSE(transfer.Running());
  EXPECT_EQ(waiting.result.load(), kTransferStopped);

  waiting.result = -1;
  ASSERT_TRUE(transfer.Start({path, SizeOf(path), channel, nullptr}, waiting));
  transfer.Cancel();
  transfer.Join();
  EXPECT_EQ(waiting.result.load(), kTransferCancelled);
}

}  // namespace
