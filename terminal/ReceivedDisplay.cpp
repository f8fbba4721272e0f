#include "ReceivedDisplay.h"

#include <cstring>

#include "LogFile.h"

void CReceivedDisplay::ShowReceivedData(std::string_view received) {
  if (received.empty()) return;
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  const char* bytes = received.data();
  const size_t n = received.size();
  // The module's echo of a masked command is shown and logged masked.
  std::string masked;
  const char* data = bytes;
  size_t size = n;
  if (!m_sent.empty() && m_shown != m_sent && m_sent.size() <= n &&
      std::memcmp(bytes, m_sent.data(), m_sent.size()) == 0) {
    masked = m_shown;
    masked.append(bytes + m_sent.size(), n - m_sent.size());
    data = masked.data();
    size = masked.size();
  }
  FormatterSettings s;
  s.timeStampIn = m_timeStampIn;
  s.timeStampOut = m_timeStampOut;
  s.hexView = m_hexView;
  s.logging = m_logging;
  m_block.Clear();
  m_formatter.Format(data, size, s, masked.empty() ? std::string_view(m_sent) : m_shown, t, m_block);

  std::vector<PanePiece> pieces;
  pieces.reserve(m_block.text.size() + m_block.hex.size());
  for (auto& p : m_block.text) pieces.push_back({PaneId::Text, PieceStyle::Received, std::move(p)});
  for (auto& p : m_block.hex) pieces.push_back({PaneId::Hex, PieceStyle::ReceivedHex, std::move(p)});
  if (!pieces.empty()) m_sink.Post(std::move(pieces));
  if (!m_block.log.empty()) WriteLogLocked(m_block.log, t);
}

void CReceivedDisplay::SetSentCommand(const std::string& sent, const std::string& shown) {
  std::lock_guard<std::mutex> lk(m_lock);
  m_sent = sent;
  m_shown = shown;
}

std::string CReceivedDisplay::SentCommand() {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_sent;
}

void CReceivedDisplay::Post(std::vector<PanePiece>&& pieces) {
  std::lock_guard<std::mutex> lk(m_lock);
  if (!pieces.empty()) m_sink.Post(std::move(pieces));
}

void CReceivedDisplay::AppendLogFileLine(const std::string& text, const LocalTime& t) {
  std::lock_guard<std::mutex> lk(m_lock);
  if (m_logging) WriteLogLocked({text}, t);
}

void CReceivedDisplay::SetLogFilePath(const std::string& path) {
  std::lock_guard<std::mutex> lk(m_lock);
  m_logPath = path;
}

std::string CReceivedDisplay::LogFilePath() {
  std::lock_guard<std::mutex> lk(m_lock);
  return m_logPath;
}

void CReceivedDisplay::StartLogging() {
  std::lock_guard<std::mutex> lk(m_lock);
  m_formatter.DropLogTail();
  m_logging = true;
}

void CReceivedDisplay::StopLogging() {
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  std::string tail;
  if (m_logging && m_formatter.TakeLogTail(tail)) WriteLogLocked({tail}, t);
  m_formatter.DropLogTail();
  m_logging = false;
}

void CReceivedDisplay::FlushLogTail() {
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  std::string tail;
  if (m_logging && m_formatter.TakeLogTail(tail)) WriteLogLocked({tail}, t);
}

void CReceivedDisplay::WriteLogLocked(const std::vector<std::string>& lines, const LocalTime& t) {
  std::string error;
  if (AppendLogLines(m_logPath, lines, t, &error)) return;
  // One notice, then logging is off: no message per line, none from here.
  m_logging = false;
  m_formatter.DropLogTail();
  m_sink.PostLogError(m_logPath + ": " + error);
}
