#pragma once
// The serial port device (CSerial, kind 1) and its USB virtual-COM profile
// (CUsb, kind 6). One I/O thread per device sleeps in poll() on the port and
// an eventfd; Write, Read and the destructor wake it. The device lock is held
// only for ring indices, copies and the line word, never across port calls.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "Device.h"
#include "SerialPort.h"

// What differs between the serial device and its USB profile.
struct SerialProfile {
  int kind;
  const char* source;        // thread error source
  const char* openFailText;  // message when the port cannot be opened
  bool errorCodeInTexts;     // open-step texts carry " - dwError[0x%08X]"
  bool pollModemLines;       // keep CTS/DSR/DCD/RI in the word
  bool keepRates;            // byte rates over eight 125 ms slots
  bool flowAtOpen;           // SetFlow "H" as the last open step
  bool lowerLinesAtOpen;     // RTS and DTR off after the open
  bool ctsLetter;            // flow "C" means hardware flow
  // Numbers in "Can not GetCommState -n" / "Can not SetCommState -n".
  int speedGet, speedSet, formatGet, formatSet, flowGet, flowSet;
  // Where in the thread an error was seen (thread error line).
  int lineCounters, lineRead, lineWrite, lineTxEmpty;

  static const SerialProfile& Serial();
  static const SerialProfile& Usb();
};

class CSerial : public CDevice {
 public:
  using PortOpener = std::function<std::unique_ptr<ISerialPort>(const std::string& path)>;
  struct Options {
    bool startThread = true;  // tests drive IoCycle themselves when false
    PortOpener opener;        // empty: OpenPosixPort
    IClock* clock = nullptr;  // modem polling, rates, back-off; null: steady clock
  };

  CSerial(const std::string& portName, int queueSize);
  CSerial(const SerialProfile& profile, const std::string& portName, int queueSize,
          Options options);
  ~CSerial() override;

  bool IsInited() override { return InitedFlag(); }
  int SetSpeed(const std::string& speed) override;
  int GetSpeed(std::string& out) override;
  int SetFormat(const std::string& format) override;
  int SetFlow(const std::string& flow) override;
  int SetLines(int mask) override;
  int ClearLines(int mask) override;
  int GetLineStatus(int* word) override;
  int WaitTxEmpty(int ms) override;
  int GetRates(int* txRate, int* rxRate) override;

  void NotifyTxQueued() override;
  void NotifyRxConsumed() override;

  // One pass of the I/O thread: waits up to timeoutMs for the port or a
  // wake-up, then moves what it can between the port and the rings.
  void IoCycle(int timeoutMs);
  // How long the thread waits when nothing happens.
  int IdleTimeoutMs() const;
  // The I/O thread (for CPU-time measurement); 0 when none runs.
  std::thread::native_handle_type IoThreadHandle();
  bool HasModemLines() const { return m_hasModemLines; }
  // Until when the thread leaves a failed port alone (steady ms); 0 none.
  uint64_t BackoffUntilMs() const { return m_backoffUntil; }

 private:
  void Open(const std::string& portName, int queueSize, const PortOpener& opener);
  void ThreadMain();
  void FailOpen(const char* message, bool withCode);
  void FailSetting(int code);
  int DriveLines(int mask, bool on);
  // False when the port failed (the back-off has begun).
  bool ReadPort();
  void WritePort();
  // Records the failure once per episode (kErrIo with the thread line; a
  // lost port also keeps its reason for the program) and backs off.
  void PortFailed(int line, bool lost, const std::string& reason);
  void CallFailed(int err, int line);
  void PortWorked();
  void PollModem(uint64_t now);
  void UpdateRates(uint64_t now);
  void Wake();

  const SerialProfile& m_profile;
  bool m_startThread;
  IClock* m_clock;
  std::unique_ptr<ISerialPort> m_port;
  std::mutex m_portLock;  // serialises the setting calls; never the ring lock
  int m_wakeFd = -1;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_rxBlocked{false};
  std::atomic<int> m_lastErrno{0};

  // I/O thread state.
  uint32_t m_outQueue = 32768;
  std::vector<char> m_txBuf;
  uint32_t m_txOff = 0, m_txLen = 0;
  std::atomic<uint32_t> m_txStaged{0};
  bool m_hasModemLines = true;
  bool m_hasCounters = true;
  PortCounters m_counters;  // under m_portLock
  uint64_t m_nextModemPoll = 0;
  bool m_portDown = false;   // a failure episode is open (recorded once)
  bool m_hangingUp = false;  // this cycle's poll() reported a hang-up
  uint64_t m_backoffMs = 0;
  uint64_t m_backoffUntil = 0;
  uint64_t m_slotStart = 0;
  uint32_t m_slotRx = 0, m_slotTx = 0;
  int m_slot = 0;
  uint32_t m_rxRates[8] = {}, m_txRates[8] = {};
};

// USB virtual COM port: the serial device with the USB open settings, no
// modem-line polling and no rates.
class CUsb final : public CSerial {
 public:
  explicit CUsb(const std::string& portName) : CUsb(portName, Options()) {}
  CUsb(const std::string& portName, Options options);
};
