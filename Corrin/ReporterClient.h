#pragma once
// The channel's logging facade. The program installs no sink, so every entry
// returns at once; a sink exists only where a test or a later build adds one.
// Whatever reaches a sink has SIM passwords and login replies masked.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "PinEchoMask.h"

class CChnlConfig;

enum class LogKind { Info, Log, Error, Warning, RxData, TxData };

class ILogSink {
 public:
  virtual ~ILogSink() = default;
  virtual int Write(LogKind kind, const std::string& deviceName, const std::string& text) = 0;
};

// Process-wide sink; null for the whole run unless a caller installs one.
void SetLogSink(ILogSink* sink);
ILogSink* GetLogSink();

// Masks the passwords in bytes (+CPIN=, +CPIN2=, +CPWD=, +CLCK=, +CACM=,
// +CAMM=, +CPUC=, +CGAUTH=, +CPBS=, +CMAR=, the PIN and call-barring codes
// dialled with ATD; any letter case), as CPinEchoMask does for a stream.
std::string RedactSecrets(std::string_view bytes);

class CReporterClient {
 public:
  bool InitLogging(const CChnlConfig& cfg);
  bool LogConfig(const CChnlConfig& cfg);
  bool LogInfo(int level, const std::string& prefix, std::string_view a, std::string_view b = {},
               std::string_view c = {});
  bool Log(int level, const std::string& prefix, std::string_view a, std::string_view b = {},
           std::string_view c = {});
  bool LogError(int level, const std::string& prefix, std::string_view a,
                std::string_view b = {}, std::string_view c = {});
  bool LogWarning(int level, const std::string& prefix, std::string_view a,
                  std::string_view b = {}, std::string_view c = {});
  bool LogRxData(int level, const char* bytes, size_t count);
  bool LogTxData(int level, const char* bytes, size_t count);
  const std::string& FormatLine(const std::string& prefix, std::string_view a, std::string_view b,
                                std::string_view c);

  // The next bytes sent answer a login password prompt: a sink sees them masked.
  void MaskNextTx() { m_maskNextTx = true; }

  static bool HasSink() { return GetLogSink() != nullptr; }

 protected:
  std::string m_deviceName;
  int m_debugLevel = 1;
  int m_reportVerboseLevel = 0;
  std::string m_line;

 private:
  bool Emit(LogKind kind, bool filtered, int level, const std::string& prefix, std::string_view a,
            std::string_view b, std::string_view c);
  bool m_maskNextTx = false;
  // Received bytes reach the log in the pieces the device delivered; the
  // module's echo of a PIN command may be split anywhere.
  std::mutex m_rxMaskLock;
  CPinEchoMask m_rxMask;
};
