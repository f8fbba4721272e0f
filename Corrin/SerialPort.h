#pragma once
// The thin layer between the serial devices and the operating system's
// terminal calls. CSerial and CUsb talk only to ISerialPort, so tests can put
// a fake port with scripted failures behind them.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

// Parity as the port settings know it.
enum SerialParity : int {
  kParityNone = 0,
  kParityOdd = 1,
  kParityEven = 2,
  kParityMark = 3,
  kParitySpace = 4,
};

// The settings the devices change; everything else of the port stays as the
// open left it (raw mode).
struct PortState {
  uint32_t baud = 0;
  int parity = kParityNone;
  int dataBits = 8;
  int stopBits = 1;
  bool ctsFlow = false;  // CRTSCTS
  bool xonXoff = false;  // IXON|IXOFF
  char xonChar = 0x11;
  char xoffChar = 0x13;
};

// Counters of line errors since the port was opened (TIOCGICOUNT).
struct PortCounters {
  uint32_t overrun = 0;     // the UART lost bytes
  uint32_t bufOverrun = 0;  // the driver's buffer lost bytes
  uint32_t parity = 0;
  uint32_t frame = 0;
  uint32_t brk = 0;
};

// Modem-control bits as TIOCMGET reports them.
enum PortModemBits : int {
  kTiocmRts = 0x004,
  kTiocmDtr = 0x002,
  kTiocmCts = 0x020,
  kTiocmCar = 0x040,  // DCD
  kTiocmRng = 0x080,  // RI
  kTiocmDsr = 0x100,
};

class ISerialPort {
 public:
  virtual ~ISerialPort() = default;
  // Descriptor to poll() for readiness; -1 when there is none.
  virtual int Fd() const = 0;
  // Every call below returns false (or a negative count) on failure and
  // leaves the reason in errno.
  virtual bool GetState(PortState& state) = 0;
  virtual bool SetState(const PortState& state) = 0;
  // Raw mode, no time-outs (a read returns at once with what is there).
  virtual bool MakeRaw() = 0;
  virtual bool Purge() = 0;
  // bits: kTiocmRts / kTiocmDtr.
  virtual bool SetModem(int bits, bool on) = 0;
  virtual bool GetModem(int* bits) = 0;
  virtual bool GetCounters(PortCounters& counters) = 0;
  // Bytes the driver still has to send; -1 on failure.
  virtual int OutQueued() = 0;
  virtual ssize_t Read(char* buffer, size_t size) = 0;
  virtual ssize_t Write(const char* bytes, size_t size) = 0;
};

// Opens a terminal device for the serial devices: O_RDWR|O_NOCTTY|O_NONBLOCK|
// O_CLOEXEC, refuses what is not a terminal, takes it exclusively (TIOCEXCL
// and a non-blocking flock). Null with errno set on failure; a port another
// program holds gives EBUSY, whichever of the two refused it.
std::unique_ptr<ISerialPort> OpenPosixPort(const std::string& path);

// Why a port could not be opened, from OpenPosixPort's errno: the system's
// text, with the remedy where there is a usual one (the dialout group,
// another program holding the port).
std::string OpenFailureReason(int err);

// "COMn" -> "/dev/ttyS(n-1)", a bare name -> "/dev/" + name, a path stays.
std::string SerialPathFor(const std::string& portName);

// Modem-line state word input bits (CTS 4, DSR 8, DCD 16, RI 32) from
// TIOCMGET bits.
int LineWordFromModem(int tiocm);

// Speed text as a decimal number: leading blanks, digits until the first
// non-digit; no digits or a value beyond 32 bits give 0.
uint32_t ParseSpeed(const std::string& text);

// Format text: parity letter, data-bit digit, stop-bit digit. A text shorter
// than 2 characters means "N81". ok is false when the data bits lie outside
// 5..8 (the port cannot take them).
struct FormatSpec {
  int parity = kParityNone;
  int dataBits = 8;
  int stopBits = 1;
  bool ok = true;
};
FormatSpec ParseFormat(const std::string& text);

// Flow text by its first letter. withCtsLetter: whether "C" also means
// hardware flow (the serial device) or nothing (the USB device).
struct FlowSpec {
  bool ctsFlow = false;
  bool xonXoff = false;
};
FlowSpec ParseFlow(const std::string& text, bool withCtsLetter = true);
