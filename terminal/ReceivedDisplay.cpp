#include "ReceivedDisplay.h"

#include <algorithm>
#include <cstring>

#include "HeapAhead.h"
#include "LogFile.h"

void CReceivedDisplay::ShowReceivedData(std::string_view received) {
  if (received.empty()) return;
  // A stream: what this block makes (pane text, hex, log lines: several
  // times its size) should land on pages touched already.
  if (received.size() >= kBulkBytes) HeapAhead::Prepare();
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  const char* bytes = received.data();
  const size_t n = received.size();
  // The module's echo of a command sent masked (a password) is shown and
  // logged masked when it begins the block.
  std::string replaced;
  std::string_view data = received;
  if (!m_sent.empty() && m_shown != m_sent && m_sent.size() <= n &&
      std::memcmp(bytes, m_sent.data(), m_sent.size()) == 0) {
    replaced = m_shown;
    replaced.append(bytes + m_sent.size(), n - m_sent.size());
    data = replaced;
  }
  // A received "AT+CPIN=" line never shows its PIN, however it is split.
  m_masked.clear();
  m_pinMask.Feed(data, m_masked);
  FormatterSettings s;
  s.timeStampIn = m_timeStampIn;
  s.timeStampOut = m_timeStampOut;
  s.hexView = m_hexView;
  s.logging = m_logging;
  m_block.Clear();
  // The echo is recognised in the form it is shown in.
  m_formatter.Format(m_masked.data(), m_masked.size(), s, m_shown, t, m_block);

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
  if (pieces.empty()) return;
  const bool toText =
      std::any_of(pieces.begin(), pieces.end(), [](const PanePiece& p) { return p.pane == PaneId::Text; });
  // "0\r" from the module, then an echo: the echo starts a line of its own.
  if (toText && m_formatter.ReleaseHeldCr())
    pieces.insert(pieces.begin(), PanePiece{PaneId::Text, PieceStyle::Received, "\r"});
  m_sink.Post(std::move(pieces));
}

void CReceivedDisplay::DropHeldCr() {
  std::lock_guard<std::mutex> lk(m_lock);
  m_formatter.ReleaseHeldCr();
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

bool CReceivedDisplay::StartLogging(std::string* error, bool newFile) {
  std::lock_guard<std::mutex> lk(m_lock);
  std::string why;
  if (!OpenLogFile(m_logPath, &why, newFile)) {
    if (error) *error = m_logPath + ": " + why;
    return false;
  }
  m_formatter.DropLogTail();
  m_logging = true;
  return true;
}

void CReceivedDisplay::StopLogging() {
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  std::string tail;
  if (m_logging && TakeLogTailLocked(tail)) WriteLogLocked({tail}, t);
  m_formatter.DropLogTail();
  m_logging = false;
}

void CReceivedDisplay::FlushLogTail() {
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  std::string tail;
  if (m_logging && TakeLogTailLocked(tail)) WriteLogLocked({tail}, t);
}

bool CReceivedDisplay::TakeLogTailLocked(std::string& line) {
  return m_formatter.TakeLogTail(line);
}

void CReceivedDisplay::WriteLogLocked(const std::vector<std::string>& lines, const LocalTime& t) {
  std::string error;
  if (AppendLogLines(m_logPath, lines, t, &error)) return;
  // One notice, then logging is off: no message per line, none from here.
  m_logging = false;
  m_formatter.DropLogTail();
  m_sink.PostLogError(m_logPath + ": " + error);
}
