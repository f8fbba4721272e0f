#pragma once
// The FTDI calls the SPI bridge and the port discovery need, in the shape of
// the vendor's D2XX library: every call returns a status (0 = done) and fills
// its out arguments. The real implementation sits on libftdi1 (FtdiLib.cpp);
// tests put a scripted MPSSE engine behind the same interface.

#include <cstdint>
#include <string>
#include <vector>

using FtdiHandle = void*;

// D2XX status values; the texts shown to the user print them as numbers.
enum FtdiStatus : int {
  kFtOk = 0,
  kFtInvalidHandle = 1,
  kFtDeviceNotFound = 2,
  kFtDeviceNotOpened = 3,
  kFtIoError = 4,
  kFtInsufficientResources = 5,
  kFtInvalidParameter = 6,
  kFtOtherError = 18,
};

enum FtdiBitMode : uint8_t { kFtBitModeReset = 0x00, kFtBitModeMpsse = 0x02 };
enum FtdiPurge : uint32_t { kFtPurgeRx = 1, kFtPurgeTx = 2 };
enum FtdiFlow : uint16_t { kFtFlowNone = 0x0000, kFtFlowRtsCts = 0x0100, kFtFlowDtrDsr = 0x0200,
                           kFtFlowXonXoff = 0x0400 };

// Enumeration: what Connect and the port page ask. A small interface of its
// own so a page test can stand a three-line fake in for it.
class IFtdiEnum {
 public:
  virtual ~IFtdiEnum() = default;
  // Version text of the library behind the interface, e.g. "libftdi1 1.5".
  virtual int GetLibraryVersion(std::string* text) = 0;
  // Builds the device list and gives its length: one entry per interface of
  // a multi-channel chip. 0 devices with status 0 when none is attached.
  virtual int CreateDeviceInfoList(uint32_t* count) = 0;
  // Copies the descriptions of the list last built, in device order: the
  // product text, followed by " A", " B", ... on multi-channel chips. Each
  // one opens its device with OpenEx.
  virtual int GetDeviceInfoList(std::vector<std::string>* descriptions) = 0;
};

class IFtdiApi : public IFtdiEnum {
 public:
  // Opens the device (one interface) with this exact description.
  virtual int OpenEx(const std::string& description, FtdiHandle* handle) = 0;
  virtual int Close(FtdiHandle h) = 0;
  virtual int ResetDevice(FtdiHandle h) = 0;
  // Number of received bytes that a Read would return at once.
  virtual int GetQueueStatus(FtdiHandle h, uint32_t* rxBytes) = 0;
  // May return fewer bytes than asked (the read time-out ended the wait).
  virtual int Read(FtdiHandle h, void* buf, uint32_t n, uint32_t* got) = 0;
  // May write fewer bytes than asked.
  virtual int Write(FtdiHandle h, const void* buf, uint32_t n, uint32_t* written) = 0;
  virtual int Purge(FtdiHandle h, uint32_t mask) = 0;
  virtual int SetUSBParameters(FtdiHandle h, uint32_t inSize, uint32_t outSize) = 0;
  virtual int SetChars(FtdiHandle h, uint8_t eventChar, bool eventOn, uint8_t errorChar,
                       bool errorOn) = 0;
  virtual int SetTimeouts(FtdiHandle h, uint32_t readMs, uint32_t writeMs) = 0;
  virtual int SetLatencyTimer(FtdiHandle h, uint8_t ms) = 0;
  virtual int SetFlowControl(FtdiHandle h, uint16_t flow, uint8_t xon, uint8_t xoff) = 0;
  virtual int SetBitMode(FtdiHandle h, uint8_t mask, uint8_t mode) = 0;
};

// The process-wide FTDI layer: libftdi1 unless a test put its own in place.
IFtdiApi& FtdiApi();
inline IFtdiEnum& FtdiEnum() { return FtdiApi(); }
// Puts api in place of libftdi1 for the whole process (nullptr restores it).
// For tests of Connect and the port page; not thread-safe against open calls.
void SetFtdiApiOverride(IFtdiApi* api);

// The libftdi1 layer itself, whatever the override.
IFtdiApi& LibFtdiApi();
// False when this machine offers no USB at all (libusb cannot start).
bool LibFtdiUsbAvailable();
