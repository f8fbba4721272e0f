#pragma once
// Base of every device a channel can drive. The shared block is the one place
// where the channel (caller threads) and the device's own I/O thread meet.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ByteRing.h"

enum DeviceKind : int {
  kDeviceFile = 0,
  kDeviceSerial = 1,
  kDeviceCmux = 4,
  kDeviceUsb = 6,
  kDeviceSpi = 7,
  kDeviceBase = 8,
};

// Modem-line state word bits.
enum LineBits : int {
  kLineRts = 1,
  kLineDtr = 2,
  kLineCts = 4,
  kLineDsr = 8,
  kLineDcd = 16,
  kLineRi = 32,
};

// Port error bits a device thread may record.
enum ThreadErrorBits : int {
  kErrRxOverflow = 1,
  kErrOverrun = 2,
  kErrParity = 4,
  kErrFraming = 8,
  kErrBreak = 16,
  kErrIo = 0x400,  // the port failed or hung up
};

struct DeviceSharedBlock {
  // Guards every field below. Held only for index arithmetic, copies and the
  // line word, never across port I/O.
  std::mutex lock;
  // Receive event: notified whenever the receive write index moves or the
  // device signals; rxGeneration counts the signals.
  std::condition_variable rxEvent;
  uint64_t rxGeneration = 0;

  ByteRing tx;
  uint32_t txFlushes = 0;  // counts TxFlush, so a device that sends from the
                           // ring in place knows its bytes were dropped meanwhile
  ByteRing rx;
  uint32_t rxLogged = 0;  // first received byte not yet passed to the log

  int threadErrorCode = 0;
  std::string threadErrorSource;
  int threadErrorLine = 0;
  // Why the device's port is gone (hung up, unplugged); empty while it is
  // there. Set once by the device thread and kept: the channel is closed
  // from then on, and the program learns it from the channel.
  std::string portLost;

  int lineState = 0;
  int prevLineState = 0;
  int rxRate = 0;
  int txRate = 0;
};

class CDevice {
 public:
  // Room for an open failure that names the port path and the system's
  // reason with its remedy.
  static constexpr size_t kErrorTextMax = 255;

  CDevice();
  virtual ~CDevice();
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  // The operation table; the channel calls IsInited and SetSpeed..GetLineStatus.
  virtual int Start() { return -1; }
  virtual int Stop() { return -1; }
  virtual bool IsInited() { return true; }
  virtual bool IsClosing() { return true; }
  virtual int SetSpeed(const std::string& /*speed*/) { return -1; }
  virtual int GetSpeed(std::string& /*out*/) { return -1; }
  virtual int SetFormat(const std::string& /*format*/) { return -1; }
  virtual int SetFlow(const std::string& /*flow*/) { return -1; }
  virtual int SetLines(int /*mask*/) { return -1; }
  virtual int ClearLines(int /*mask*/) { return -1; }
  virtual int GetLineStatus(int* /*word*/) { return -1; }
  virtual int WaitTxEmpty(int /*ms*/) { return -1; }
  virtual int SetInited(bool /*flag*/) { return -1; }
  virtual bool IsActive() { return false; }
  virtual bool SetClosing() { return false; }
  virtual int SetModuleLines(int /*bits*/) { return -1; }
  virtual int ClearModuleLines(int /*bits*/) { return -1; }
  virtual int GetModuleLines(int* /*bits*/) { return -1; }
  virtual int Reserved(int /*arg*/) { return -1; }
  virtual int GetRates(int* /*txRate*/, int* /*rxRate*/) { return -1; }

  // Wake-ups for an I/O thread that sleeps in poll(): the channel calls these
  // after it queued bytes to send or made room in the receive ring.
  virtual void NotifyTxQueued() {}
  virtual void NotifyRxConsumed() {}

  int Kind() const { return m_kind; }
  // False when the rings could not be allocated: the device then stays not
  // inited, with "HeapAlloc LowLevelError" as its error text, and no
  // subclass touches the rings or opens a port.
  bool HasRings() const { return !m_noRings; }
  bool InitedFlag() const { return m_inited; }
  std::string ErrorText() const;
  DeviceSharedBlock& Shared() { return *m_shared; }

  // I/O-thread side helpers; each takes the device lock briefly.
  // Copies up to n bytes into the receive ring; returns how many fitted.
  uint32_t RxPut(const char* data, uint32_t n);
  // Publishes n bytes already written at the receive write index.
  void RxCommit(uint32_t n);
  // Takes up to max bytes out of the transmit ring.
  uint32_t TxTake(char* dst, uint32_t max);
  uint32_t RxFree();
  uint32_t TxHeld();
  void RecordThreadError(int bits, int line);
  void SignalRx();
  // Notes that the port is gone and why; the first reason stays.
  void MarkPortLost(const std::string& reason);
  // The reason the port is gone; empty while it is there.
  std::string PortLostReason();

 protected:
  // Stores " - " + message, cut to kErrorTextMax characters.
  void SetErrorText(const std::string& message);
  void SetKind(int kind) { m_kind = kind; }
  void SetInitedFlag(bool on) { m_inited = on; }

  std::string m_speedText;

 private:
  bool m_inited = false;
  bool m_noRings = false;
  int m_kind = kDeviceBase;
  std::string m_errorText;
  std::unique_ptr<DeviceSharedBlock> m_shared;
};
