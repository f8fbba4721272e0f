#pragma once
// A scripted module behind IAtLink. Time is a counter that moves only when
// a wait or a sleep needs it to, so time-outs cost nothing; answers can
// arrive in pieces at chosen times.

#include <cstdint>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "AtLink.h"

struct Chunk {
  uint64_t delayMs;
  std::string bytes;
};

class FakeLink : public IAtLink {
 public:
  using Responder = std::function<std::vector<Chunk>(const std::string& written)>;

  bool IsOpen() override { return open; }
  int Write(std::string_view bytes) override;
  int WaitFor(std::string_view text, uint32_t ms) override;
  int WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                    bool* secondMatched) override;
  int FindInRx(std::string_view text) override;
  int RxAvailable() override;
  int Read(std::string& out, int max) override;
  bool RxFlush() override;
  bool TxFlush() override;
  bool SetRts(bool on) override;
  bool SetDtr(bool on) override;
  bool GetCts(int* state) override;
  void SleepMs(uint32_t ms) override;
  uint64_t NowMs() override { return now; }

  // Test side.
  void Arrive(std::string_view bytes, uint64_t delayMs = 0);
  // The commands written, in order.
  std::vector<std::string> written;
  std::string rx;
  uint64_t now = 0;
  Responder responder;
  bool open = true;
  int flushes = 0;
  int txFlushes = 0;
  std::vector<std::string> lineCalls;  // "RTS1", "DTR0", ...
  bool linesFail = false;
  // CTS readings in order; the last one repeats. Empty: reads fail.
  std::vector<int> cts;
  size_t ctsReads = 0;
  std::function<void()> onCtsRead;
  // Reads give at most this many bytes (a read that gets less than counted).
  size_t readCap = SIZE_MAX;

 private:
  void Deliver();
  int Wait(std::string_view first, std::string_view second, bool either, uint32_t ms,
           bool* secondMatched);
  std::multimap<uint64_t, std::string> m_pending;
};

// Builds answers like a module does, from a table of commands.
struct ModuleScript {
  bool echo = true;
  bool numeric = false;
  // Command (without CR) -> information text; "" answers with the bare ok.
  std::map<std::string, std::string> answers;
  // Commands answered with the raw bytes given (echo added when on).
  std::map<std::string, std::string> raw;
  std::set<std::string> silent;
  // Anything else is refused.

  std::vector<Chunk> operator()(const std::string& written) const;
  std::string Ok(const std::string& info) const;
  std::string Refusal() const;
};

struct RecordingSink : IEchoSink {
  void ShowReceivedData(std::string_view bytes) override {
    calls.emplace_back(bytes);
    all.append(bytes);
  }
  std::vector<std::string> calls;
  std::string all;
};

// Commands written without their CR.
std::vector<std::string> Commands(const FakeLink& link);

// What a module sends for one command, as two parts: `ahead` (a late answer
// of an earlier command or an unsolicited line, then the echo) 5 ms after
// the command, its answer answerMs later; the whole cut at byte `cut`, the
// bytes from the cut on coming gapMs after the rest of their part. A table
// runs each stream at every cut from 0 to its length.
std::vector<Chunk> CutStream(const std::string& ahead, const std::string& answer, size_t cut,
                             uint64_t answerMs = 150, uint64_t gapMs = 30);

// Runs `run` once for every cut of the stream ahead + answer, under a trace
// naming the stream and the cut. The responder it gets sends the cut stream
// for command and hands any other command to others (none: silence).
void ForEveryCut(const std::string& command, const std::string& ahead, const std::string& answer,
                 const std::function<void(const FakeLink::Responder&)>& run,
                 const FakeLink::Responder& others = {});
