#pragma once
// The record a channel is built from. Connect fills it in code and drops it
// right after the channel is built; the channel copies what it keeps.

#include <string>

// Device kinds a channel can build.
enum ChnlTypeValue : int {
  kChnlSerial = 0,
  kChnlCmux = 5,
  kChnlUsb = 7,
  kChnlFile = 8,
  kChnlSpi = 9,
  kChnlNone = 10,
};

class CChnlConfig {
 public:
  CChnlConfig();

  std::string WorkingPath;  // absolute current folder with a trailing separator
  std::string ServerPath;
  std::string DeviceName;
  std::string ExternalLogFileName;
  int DebugLevel = 1;
  int ReportVerboseLevel = 0;
  std::string MonitorServerAddress;
  std::string MonitorServerPort;
  std::string MonitorClientName;
  std::string MonitorClientPort;

  std::string ATLNWriteTerminator;  // empty keeps the channel's "\r"
  std::string ATLNReadTerminator;   // empty keeps the channel's "\r\n"

  int ChnlType = kChnlNone;
  int ChnlRxQueLimit = 0;  // <= 0: no cap
  bool ChnlNoLineControl = false;
  std::string ChnlPort;  // port name, or FTDI description; "unknown" refuses the open
  int SerialBufferSize = 32768;
  std::string ChnlSpeed;
  std::string ChnlFormat;
  std::string ChnlFlow;
  std::string ChnlMaxSpeed;  // carried along, read by nothing
  int ChnlTimeoutModifier = 0;  // ms added to every wait

  std::string FileName;
  int FileMode = 2;  // 0 replay file as received data, 1 record sent data
};
