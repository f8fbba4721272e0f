#pragma once
// The one object through which the program talks to the module. Write only
// queues into the device's transmit ring and Read only takes what the device
// thread already received; the waits search the unread bytes without
// consuming them. Integer results are -1 when the channel is not usable,
// truth results are true on failure. Once the device's port is gone (hung
// up, unplugged) the channel is closed: IsOpen is false and Write refuses,
// while the bytes already received can still be read.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChnlConfig.h"
#include "Clock.h"
#include "Device.h"
#include "ReporterClient.h"

class CAtChannel : public CReporterClient {
 public:
  explicit CAtChannel(const CChnlConfig& cfg, IClock* clock = nullptr);
  ~CAtChannel();
  CAtChannel(const CAtChannel&) = delete;
  CAtChannel& operator=(const CAtChannel&) = delete;

  bool IsOpen();
  bool IsDeviceInited();
  // The program is ending: from now on the channel is as one that is not
  // open (writes refused, waits fail at once), whoever holds it; the port
  // itself closes with the object, as always. Any thread.
  void Shut() { m_shut.store(true); }
  // True once the device's port is gone; reason gets why.
  bool PortLost(std::string* reason);

  // -1 also when the port is gone: nothing is queued then.
  int Write(const char* bytes, int length, bool logFlag = false);
  int Write(std::string_view bytes, bool logFlag = false);
  // All the bytes or none: a command cut where the ring was full would go
  // out in part and glue itself to the next one. 0 when they do not fit.
  int WriteWhole(std::string_view bytes, bool logFlag = false);
  int Read(char* buffer, int size, bool logFlag = true);
  // Replaces out with up to size bytes read; same results as the raw form.
  int Read(std::string& out, int size, bool logFlag = true);
  int RxAvailable();
  int TxFree();
  bool RxFlush();
  // Drops what is still queued; dropped (when given) gets how many bytes
  // that was: the device already took every byte before them.
  bool TxFlush(uint32_t* dropped = nullptr);
  // Waits until the device has taken every queued byte out of the transmit
  // ring (on its way to the port), so that a TxFlush after it drops nothing:
  // 0, -2 on time-out, -1 not usable or the port is gone.
  int WaitTxSent(uint32_t ms);

  int FindInRx(std::string_view text, bool logFlag = true);
  int WaitFor(std::string_view text, uint32_t ms);
  int WaitForEither(std::string_view first, std::string_view second, uint32_t ms,
                    bool* secondMatched);
  int WaitRx(uint32_t ms);

  bool Configure(const std::string& speed, const std::string& format, const std::string& flow);
  bool SetLnTerminator(const std::string& writeTerm, const std::string& readTerm);

  bool GetCts(int* state) { return GetLine(kLineCts, state); }
  bool GetDsr(int* state) { return GetLine(kLineDsr, state); }
  bool GetDcd(int* state) { return GetLine(kLineDcd, state); }
  bool GetRi(int* state) { return GetLine(kLineRi, state); }
  bool GetRts(int* state) { return GetLine(kLineRts, state); }
  bool GetDtr(int* state) { return GetLine(kLineDtr, state); }
  bool SetRts(bool on) { return SetLine(kLineRts, on); }
  bool SetDtr(bool on) { return SetLine(kLineDtr, on); }

  int GetSpeed(char* buffer, int size);
  int GetSpeed(std::string& out);
  std::string GetLastDeviceError();
  void DrainThreadError();

  const std::string& WriteTerminator() const { return m_writeTerm; }
  const std::string& ReadTerminator() const { return m_readTerm; }
  int TimeoutModifier() const { return m_timeoutModifier; }

 private:
  bool Usable();
  int Queue(const char* bytes, int length, bool logFlag, bool whole);
  bool GetLine(int bit, int* state);
  bool SetLine(int bit, bool on);
  // Where a wait's earlier passes left off: offsets before `from` (counted
  // from the read index `read`) were ruled out already.
  struct SearchResume {
    bool valid = false;
    uint32_t read = 0;
    uint32_t from = 0;
  };
  // Search under the lock; reports the receive generation it searched and,
  // with resume, skips what earlier passes of the same wait ruled out.
  int FindInRxImpl(std::string_view text, bool logFlag, uint64_t* seenGeneration,
                   SearchResume* resume = nullptr);
  // Under the lock: copies out the received bytes not yet logged (only when a
  // sink wants them) and marks them logged.
  void TakeUnloggedLocked(std::vector<char>& out);
  int WaitImpl(std::string_view first, std::string_view second, bool either, uint32_t ms,
               bool* secondMatched);
  // Deadline length in ms: ms plus the modifier, never below 0.
  uint64_t DeadlineLength(uint32_t ms) const;
  // Under the lock: turns the device thread's error record into a line and
  // clears it. Returns the severity (0 none) and fills text.
  int TakeThreadErrorLocked(std::string& text);
  void LogThreadError(int severity, const std::string& text);

  IClock* m_clock;
  std::atomic<bool> m_shut{false};
  std::unique_ptr<CDevice> m_device;
  DeviceSharedBlock* m_shared = nullptr;
  bool m_opened = false;
  std::string m_writeTerm = "\r";
  std::string m_readTerm = "\r\n";
  std::string m_speed, m_format, m_flow;
  bool m_noLineControl = false;
  int m_rxQueLimit = 0;
  int m_errorMask = 0, m_warningMask = 0, m_logMask = 0;
  int m_timeoutModifier = 0;
};
