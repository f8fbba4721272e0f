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
  m_watch.Feed(received);
  m_echoIdleTicks = 0;
  if (m_loginEcho.Armed()) {
    // The reply to a password prompt, echoed anywhere in what comes next.
    m_echoOut.clear();
    m_loginEcho.Feed(received, m_echoOut);
    ShowLocked(m_echoOut, t);
    return;
  }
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
  ShowLocked(data, t);
}

void CReceivedDisplay::ShowLocked(std::string_view data, const LocalTime& t) {
  if (data.empty()) return;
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

void CReceivedDisplay::ReleaseEchoLocked(const LocalTime& t) {
  if (!m_loginEcho.Holding()) return;
  m_echoOut.clear();
  m_loginEcho.Release(m_echoOut);
  ShowLocked(m_echoOut, t);
}

void CReceivedDisplay::ReleaseStaleEcho() {
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  // The first call may come just after the bytes did: only bytes that
  // waited a whole period go.
  if (!m_loginEcho.Holding() || ++m_echoIdleTicks < 2) return;
  ReleaseEchoLocked(t);
}

void CReceivedDisplay::SetSentCommand(const std::string& sent, const std::string& shown, bool secret) {
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  // What came before this command goes first; the watch for an earlier
  // reply's echo ends with it.
  ReleaseEchoLocked(t);
  m_loginEcho.Disarm();
  m_sent = sent;
  m_shown = shown;
  if (secret) {
    std::string_view password(sent);
    if (!password.empty() && password.back() == '\r') password.remove_suffix(1);
    std::string_view mask(shown);
    if (!mask.empty() && mask.back() == '\r') mask.remove_suffix(1);
    if (!password.empty()) m_loginEcho.Arm(password, mask);
  }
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
  ReleaseEchoLocked(t);
  std::string tail;
  if (m_logging && TakeLogTailLocked(tail)) WriteLogLocked({tail}, t);
  m_formatter.DropLogTail();
  m_logging = false;
}

void CReceivedDisplay::FlushLogTail() {
  const LocalTime t = m_clock.Now();
  std::lock_guard<std::mutex> lk(m_lock);
  ReleaseEchoLocked(t);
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
