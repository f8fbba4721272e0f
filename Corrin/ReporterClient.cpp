/*
 * Formats log text, filters it by level and hands it to one process-wide sink with SIM passwords
 * masked. The Info, Log, Error and Warning entries meet in Emit, while port traffic takes its own
 * two paths, since received bytes need masking state that lasts from one call to the next. Without
 * a sink the logging entries return true and write nothing.
 */
#include "ReporterClient.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "ChnlConfig.h"

namespace {
std::atomic<ILogSink*> g_sink{nullptr};

}  // namespace

void SetLogSink(ILogSink* sink) { g_sink.store(sink); }
ILogSink* GetLogSink() { return g_sink.load(); }

std::string RedactSecrets(std::string_view bytes) {
  std::string out;
  CPinEchoMask().Feed(bytes, out);
  return out;
}

// The members are set before LogConfig runs, because its lines already pass through Emit, which
// reads the level and device name.
bool CReporterClient::InitLogging(const CChnlConfig& cfg) {
  m_deviceName = cfg.DeviceName.substr(0, 1023);
  m_debugLevel = cfg.DebugLevel;
  m_reportVerboseLevel = cfg.ReportVerboseLevel;
  return LogConfig(cfg);
}

bool CReporterClient::LogConfig(const CChnlConfig& cfg) {
  if (!HasSink()) return true;
  LogInfo(4, "", "WorkingPath: ", cfg.WorkingPath);
  LogInfo(4, "", "ServerPath: ", cfg.ServerPath);
  LogInfo(4, "", "DeviceName: ", cfg.DeviceName);
  LogInfo(4, "", "DebugLevel: ", std::to_string(cfg.DebugLevel));
  LogInfo(4, "", "ReportVerboseLevel: ", std::to_string(cfg.ReportVerboseLevel));
  return LogInfo(4, "", "ExternalLogFileName: ", cfg.ExternalLogFileName);
}

// Builds the text in m_line, so the returned reference holds only until the next call. Prefix "P"
// with "x" gives "P - x"; an empty prefix gives " x".
const std::string& CReporterClient::FormatLine(const std::string& prefix, std::string_view a,
                                               std::string_view b, std::string_view c) {
  m_line.clear();
  if (!prefix.empty()) {
    m_line.append(prefix).append(" - ");
  } else {
    m_line.push_back(' ');
  }
  m_line.append(a).append(b).append(c);
  if (m_line.size() > 1023) m_line.resize(1023);
  return m_line;
}

// Info and Log lines above m_debugLevel return false; errors and warnings skip that filter. The
// prefix is shown only from verbose level 2 up.
bool CReporterClient::Emit(LogKind kind, bool filtered, int level, const std::string& prefix,
                           std::string_view a, std::string_view b, std::string_view c) {
  ILogSink* sink = GetLogSink();
  if (!sink) return true;
  if (filtered && level > m_debugLevel) return false;
  std::string p = m_reportVerboseLevel < 2 ? std::string() : prefix;
  return sink->Write(kind, m_deviceName, RedactSecrets(FormatLine(p, a, b, c))) != 0;
}

bool CReporterClient::LogInfo(int level, const std::string& prefix, std::string_view a,
                              std::string_view b, std::string_view c) {
  return Emit(LogKind::Info, true, level, prefix, a, b, c);
}
bool CReporterClient::Log(int level, const std::string& prefix, std::string_view a,
                          std::string_view b, std::string_view c) {
  return Emit(LogKind::Log, true, level, prefix, a, b, c);
}
bool CReporterClient::LogError(int level, const std::string& prefix, std::string_view a,
                               std::string_view b, std::string_view c) {
  return Emit(LogKind::Error, false, level, prefix, a, b, c);
}
bool CReporterClient::LogWarning(int level, const std::string& prefix, std::string_view a,
                                 std::string_view b, std::string_view c) {
  return Emit(LogKind::Warning, false, level, prefix, a, b, c);
}

bool CReporterClient::LogRxData(int level, const char* bytes, size_t count) {
  ILogSink* sink = GetLogSink();
  if (!sink) return true;
  std::string masked;
  {
    // Feeding comes before the level check so the mask state follows pieces that are not logged
    // too: after "AT+CPIN=12", a following "34" is still hidden.
    std::lock_guard<std::mutex> lk(m_rxMaskLock);
    m_rxMask.Feed(std::string_view(bytes, count), masked);
  }
  if (level > m_debugLevel) return false;
  if (masked.empty()) return true;  // nothing to write
  return sink->Write(LogKind::RxData, m_deviceName, RedactSecrets(masked)) != 0;
}

bool CReporterClient::LogTxData(int level, const char* bytes, size_t count) {
  // The request is used up by this call even if nothing gets logged, so it cannot mask a later,
  // unrelated send.
  bool mask = m_maskNextTx;
  m_maskNextTx = false;
  ILogSink* sink = GetLogSink();
  if (!sink) return true;
  if (level > m_debugLevel) return false;
  std::string text = mask ? std::string("********")
                          : RedactSecrets(std::string_view(bytes, count));
  return sink->Write(LogKind::TxData, m_deviceName, text) != 0;
}
