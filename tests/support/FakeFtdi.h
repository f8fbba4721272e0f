#pragma once
// A scripted FTDI chip in MPSSE mode behind IFtdiApi. It interprets the
// command bytes written to it (loopback, pin set/read, clock set-up, the
// 0x35 block transfer), answers an invalid command with 0xFA and the command,
// reports the module's ready pin, keeps every host block and clocks back
// scripted module blocks. Faults are switched on by the public knobs.
// Thread-safe: the device's I/O thread and the test may call it at once.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "FtdiApi.h"

class FakeFtdi : public IFtdiApi {
 public:
  using Bytes = std::vector<uint8_t>;

  // ---- enumeration ----
  std::vector<std::string> devices{"Dual RS232-HS A", "Dual RS232-HS B"};
  std::string versionText = "fake-ftdi 1.0";
  int versionStatus = kFtOk;
  int countStatus = kFtOk;
  int listStatus = kFtOk;

  // ---- faults (set before the call they affect) ----
  std::map<std::string, int> failStatus;  // call name ("SetLatencyTimer", ...) -> status
  bool silentBadCommand = false;          // 0xAB gets no answer
  Bytes badCommandAnswer{0xFA, 0xAB};     // what 0xAB gets
  bool echoAfterLoopbackOn = false;       // a byte waits after 0x84
  uint32_t shortWriteOfSize = 0;          // a write of exactly this size takes one byte fewer
  uint32_t failWriteOfSize = 0;           // a write of exactly this size fails
  uint32_t maxWriteChunk = 0;             // 0: writes take everything
  uint32_t maxReadChunk = 0;              // 0: reads give everything asked
  int failWrites = 0;                     // next writes fail with kFtIoError
  int failReads = 0;                      // next reads fail with kFtIoError
  bool readyNoAnswer = false;             // 0x81 gets no answer
  bool moduleReady = false;               // ready pin held high
  bool answerRequests = true;             // ready pin follows the request pin
                                          // (it is also high while blocks wait)

  // ---- module side ----
  // Queues a block the module sends in a later exchange. lengthField
  // overrides the header's length (to send a bad one).
  void QueueModuleBlock(const std::string& payload, uint8_t flags = 0, int lengthField = -1);
  // Called with each host payload; what it returns comes back in later blocks.
  std::function<std::string(const std::string&)> module;

  // ---- what the host did (read after the calls; lock-free copies) ----
  std::vector<Bytes> Writes();             // accepted bytes of each Write call
  std::vector<Bytes> HostBlocks();         // each 2048-byte block clocked out
  std::vector<std::pair<int, int>> BitModes();
  std::vector<uint8_t> HighPinHistory();   // value of every 0x82 command
  int Count(const std::string& call);      // number of calls of that name
  bool IsOpen();
  uint8_t LowPins();

  uint32_t usbIn = 0, usbOut = 0, readTimeout = 99, writeTimeout = 99;
  int latency = -1, flow = -1;
  bool eventOn = true, errorOn = true;
  uint16_t clockDivisor = 0xFFFF;
  bool divideBy5 = true;
  std::string openedDescription;

  // IFtdiApi
  int GetLibraryVersion(std::string* text) override;
  int CreateDeviceInfoList(uint32_t* count) override;
  int GetDeviceInfoList(std::vector<std::string>* descriptions) override;
  int OpenEx(const std::string& description, FtdiHandle* handle) override;
  int Close(FtdiHandle h) override;
  int ResetDevice(FtdiHandle h) override;
  int GetQueueStatus(FtdiHandle h, uint32_t* rxBytes) override;
  int Read(FtdiHandle h, void* buf, uint32_t n, uint32_t* got) override;
  int Write(FtdiHandle h, const void* buf, uint32_t n, uint32_t* written) override;
  int Purge(FtdiHandle h, uint32_t mask) override;
  int SetUSBParameters(FtdiHandle h, uint32_t inSize, uint32_t outSize) override;
  int SetChars(FtdiHandle h, uint8_t eventChar, bool eventOn, uint8_t errorChar,
               bool errorOn) override;
  int SetTimeouts(FtdiHandle h, uint32_t readMs, uint32_t writeMs) override;
  int SetLatencyTimer(FtdiHandle h, uint8_t ms) override;
  int SetFlowControl(FtdiHandle h, uint16_t flow, uint8_t xon, uint8_t xoff) override;
  int SetBitMode(FtdiHandle h, uint8_t mask, uint8_t mode) override;

 private:
  // Status of a call: the scripted failure, kFtInvalidHandle for a bad handle.
  int Enter(const std::string& call, FtdiHandle h);
  void Interpret();  // runs the complete commands in m_cmd
  Bytes NextModuleBlock();

  std::recursive_mutex m_mu;
  bool m_open = false;
  bool m_loopback = false;
  uint8_t m_lowPins = 0, m_lowDirs = 0, m_highPins = 0, m_highDirs = 0;
  Bytes m_cmd;                // written bytes not yet interpreted
  std::deque<uint8_t> m_rx;   // bytes the host can read
  std::deque<Bytes> m_moduleBlocks;
  std::vector<Bytes> m_writes;
  std::vector<Bytes> m_hostBlocks;
  std::vector<std::pair<int, int>> m_bitModes;
  std::vector<uint8_t> m_highHistory;
  std::map<std::string, int> m_calls;
};
