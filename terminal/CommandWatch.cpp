#include "CommandWatch.h"

#include <algorithm>

#include "IdentParse.h"

namespace {

// A line is looked at only this far: every final result and prompt is
// shorter, and "+CME ERROR: <long text>" is known by its start.
constexpr size_t kKeep = 64;

// A final result: the one rule of identification ("OK", "ERROR", "+CME
// ERROR: ...", "+CMS ERROR: ...") and the other verbose results of V.250 a
// command may end with; "CONNECT 115200" carries the speed.
bool IsVerboseFinal(std::string_view line) {
  if (ident::IsFinalResultCode(line)) return true;
  static constexpr std::string_view kWhole[] = {"NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE", "CONNECT"};
  for (std::string_view w : kWhole)
    if (line == w) return true;
  return line.starts_with("CONNECT ");
}

// The same as numeric codes (ATV0): a line of one digit (2 is RING, no
// result of a command).
bool IsNumericFinal(std::string_view line) { return line.size() == 1 && ident::IsFinalResultCode(line, true); }

bool IsLoginPrompt(std::string_view line) { return line.ends_with("Username:") || line.ends_with("Password:"); }

// "\r\n> " (SMS text), ">>>" (a file's bytes): the module waits for data,
// with no line end after the prompt.
bool IsDataPrompt(std::string_view line) {
  return !line.empty() && line.size() <= 3 && line.find_first_not_of('>') == std::string_view::npos;
}

}  // namespace

void CCommandWatch::Sent() {
  std::lock_guard<std::mutex> lk(m_mu);
  m_pending = true;
  m_sentAt = m_clock->NowMs();
  m_final = m_numericFinal = m_prompt = false;
  // What was on its way belongs to earlier traffic ("\r\nO" of an older OK).
  m_line.clear();
}

void CCommandWatch::NotSent() {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    m_pending = false;
  }
  m_cv.notify_all();
}

void CCommandWatch::Feed(std::string_view bytes) {
  {
    std::lock_guard<std::mutex> lk(m_mu);
    // A stream with nothing awaited costs nothing here.
    if (!m_pending || m_final || m_prompt) return;
    if (m_clock->NowMs() - m_sentAt >= kAnswerBoundMs) {
      m_pending = false;  // past its bound: no longer looked for
      return;
    }
    while (!bytes.empty()) {
      const size_t end = bytes.find_first_of("\r\n");
      const std::string_view piece = bytes.substr(0, end);
      // One byte past kKeep tells a long line.
      if (m_line.size() <= kKeep) m_line.append(piece.substr(0, kKeep + 1 - m_line.size()));
      if (end == std::string_view::npos) break;
      EndLineLocked();
      bytes.remove_prefix(end + 1);
    }
    // A prompt has no line end: the module waits right after it.
    if (m_line.size() <= kKeep) {
      const std::string open = ident::TrimBlanks(m_line);
      if (IsDataPrompt(open) || IsLoginPrompt(open)) m_prompt = true;
    }
  }
  m_cv.notify_all();
}

void CCommandWatch::EndLineLocked() {
  if (m_line.size() <= kKeep) {
    const std::string line = ident::TrimBlanks(m_line);
    if (IsVerboseFinal(line)) m_final = true;
    if (IsNumericFinal(line)) m_numericFinal = true;
    // "Password:\r\n": the module asks in a line of its own.
    if (IsLoginPrompt(line)) m_prompt = true;
  } else if (m_line.starts_with("+CME ERROR:") || m_line.starts_with("+CMS ERROR:")) {
    m_final = true;  // with a long text
  }
  m_line.clear();
}

bool CCommandWatch::AnsweredLocked(bool numeric) const {
  return m_final || m_prompt || (numeric && m_numericFinal);
}

bool CCommandWatch::AwaitingLocked(bool numeric, uint64_t now) const {
  return m_pending && !AnsweredLocked(numeric) && now - m_sentAt < kAnswerBoundMs;
}

bool CCommandWatch::Awaiting(bool numeric) {
  std::lock_guard<std::mutex> lk(m_mu);
  return AwaitingLocked(numeric, m_clock->NowMs());
}

CCommandWatch::End CCommandWatch::Wait(bool numeric, const std::function<bool()>& mayGoOn) {
  std::unique_lock<std::mutex> lk(m_mu);
  for (;;) {
    if (!m_pending || AnsweredLocked(numeric)) return End::Settled;
    const uint64_t now = m_clock->NowMs();
    if (now - m_sentAt >= kAnswerBoundMs) return End::Bound;
    const uint64_t left = m_sentAt + kAnswerBoundMs - now;
    if (m_clock->WaitOn(m_cv, lk, std::min(kSliceMs, left),
                        [&] { return !AwaitingLocked(numeric, m_clock->NowMs()); }))
      continue;
    lk.unlock();
    const bool go = !mayGoOn || mayGoOn();
    lk.lock();
    if (!go) return End::Closing;
  }
}
